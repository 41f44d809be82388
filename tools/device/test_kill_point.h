// A test hook, and nothing else: tests check what a write interrupted at a
// chosen moment leaves on the device, as a crash or a kill -9 would leave it.
// With QUORIX_DEVICE_TEST_KILL_AT=STEP (or STEP@N) in the environment, the
// tool sends itself SIGKILL the first (or the N-th) time it passes STEP. With
// the variable unset, as always outside tests, a kill point does nothing.
//
// Steps: "file-written" (a file replaced whole, a note or the load journal,
// has its new bytes flushed to the temporary file, not yet renamed over the
// old file), "load-journal-written",
// "load-records-committed", "load-registry-value" (after each value, not yet
// committed), "load-note-written" (after each note), "load-registry-committed",
// "load-journal-removed".
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

namespace quorix::device_tool {

inline void TestKillPoint(const char* step) {
  static const char* const wanted = std::getenv("QUORIX_DEVICE_TEST_KILL_AT");
  if (!wanted || !*wanted) return;
  std::string name(wanted);
  int times = 1;
  if (const std::size_t at = name.find('@'); at != std::string::npos) {
    times = std::atoi(name.c_str() + at + 1);
    name.resize(at);
  }
  if (name != step) return;
  static std::map<std::string, int> passed;
  if (++passed[name] >= times) ::kill(::getpid(), SIGKILL);
}

}  // namespace quorix::device_tool
