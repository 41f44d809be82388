// Several processes writing the same registry.db at once: every write of every
// process must be there afterwards. The writers are this test program itself,
// started again with QUORIX_REGISTRY_WRITER set, so each is a clean process with
// its own SQLite connection; a pipe releases them all at the same moment.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/wide_string.h"
#include "temp_device.h"

extern char** environ;

namespace {

constexpr int kWritesPerProcess = 400;
constexpr const char16_t* kKey = u"Software\\Halvern\\Shared";

std::u16string ValueName(const std::string& writer, int i) {
  return Utf8ToWide(writer + "-" + std::to_string(i));
}

}  // namespace

// Body of one writer process; skipped when run as an ordinary test.
TEST(RegistryWriterProcess, WritesItsShareOfValues) {
  const char* writer = std::getenv("QUORIX_REGISTRY_WRITER");
  const char* startFd = std::getenv("QUORIX_REGISTRY_START_FD");
  if (!writer || !startFd) GTEST_SKIP() << "only runs as a child of the concurrent writers test";
  char go = 0;
  ASSERT_EQ(::read(std::atoi(startFd), &go, 1), 0);  // end of file: the parent released everyone

  for (int i = 0; i < kWritesPerProcess; ++i) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    DWORD value = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(key, ValueName(writer, i).c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    // Every writer also rewrites one shared value, so the writes touch the same row.
    ASSERT_EQ(RegSetValueExW(key, u"Last", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
}

TEST(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing) {
  quorix::testing::TempDevice device;
  int startPipe[2];
  ASSERT_EQ(::pipe(startPipe), 0);

  const std::vector<std::string> writers = {"alpha", "beta"};
  std::vector<pid_t> children;
  for (const auto& writer : writers) {
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=RegistryWriterProcess.*";
    std::vector<std::string> env = {"QUORIX_DEVICE=" + device.path().string(), "QUORIX_REGISTRY_WRITER=" + writer,
                                    "QUORIX_REGISTRY_START_FD=" + std::to_string(startPipe[0])};
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, startPipe[1]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    children.push_back(pid);
  }
  ::close(startPipe[0]);
  ::close(startPipe[1]);  // releases both writers at once

  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer process failed";
  }
  // The writers ended with their connections open, and the last of them folded
  // the log back: the next process to open the registry has none to read again.
  const std::filesystem::path log = device.path() / "registry.db-wal";
  EXPECT_TRUE(!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0)
      << std::filesystem::file_size(log) << " bytes of log left behind";

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, 0, &key), ERROR_SUCCESS);
  for (const auto& writer : writers) {
    for (int i = 0; i < kWritesPerProcess; ++i) {
      DWORD value = 0, size = 4;
      ASSERT_EQ(RegQueryValueExW(key, ValueName(writer, i).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << writer << " " << i;
      EXPECT_EQ(value, static_cast<DWORD>(i));
    }
  }
  DWORD last = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"Last", nullptr, nullptr, reinterpret_cast<BYTE*>(&last), &size), ERROR_SUCCESS);
  EXPECT_EQ(last, static_cast<DWORD>(kWritesPerProcess - 1));
  RegCloseKey(key);
}
