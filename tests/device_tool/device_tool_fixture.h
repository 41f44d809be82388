// Running quorix-device (and the other command-line tools) as people run them,
// on the temporary device of one test: the exit status and what was printed
// come back to the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_device.h"

namespace device_tool_test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs program with args (argv[0] is added), stdin from input, in the folder
// work, which receives the captured "out" and "err".
inline ToolRun RunProgram(const std::string& program, std::vector<std::string> args, const std::filesystem::path& work,
                          const std::string& input = "") {
  std::filesystem::create_directories(work);
  std::ofstream(work / "in", std::ios::binary) << input;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (work / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (work / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (work / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(work / "out");
  run.err = Slurp(work / "err");
  return run;
}

class DeviceToolFixture : public ::testing::Test {
 protected:
  // Runs the tool on this test's device, with stdin from a file when given.
  ToolRun Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "tool-io", input);
  }

  quorix::testing::TempDevice device_;
};

}  // namespace device_tool_test
