// The launchers as the device runs them: real processes on a temporary device,
// the main program's stand-in recording every start, button records written by
// quorix-device.
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/hardware_keys.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "start_log.h"
#include "temp_device.h"

namespace {

using quorix::testing::TempDevice;
using Clock = std::chrono::steady_clock;

constexpr auto kGuard = std::chrono::seconds(60);  // only a failure guard
constexpr WCHAR kMainProgram[] = u"\\Program Files\\Quorix\\Quorix.exe";
constexpr WCHAR kViewTasksProgram[] = u"\\Program Files\\Quorix\\QuorixViewTasks.exe";

std::filesystem::path ProgramFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// quorix-device with its arguments, as a person would type them.
void RunDeviceTool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), (ProgramFolder() / "quorix-device").string());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments[1] << " " << arguments[2];
}

void SetAppLocation(std::optional<WideString> value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  if (value) {
    const DWORD bytes = static_cast<DWORD>((value->size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(RegSetValueExW(key, u"AppLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), bytes),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// Starts a suite program, or nothing on failure.
HANDLE Start(WideString devicePath, WideString commandLine) {
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(devicePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                      &process)) {
    ADD_FAILURE() << "cannot start " << WideToUtf8(devicePath);
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

void WaitForEnd(HANDLE process) {
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(process);
}

// Runs a suite program to its end; the milliseconds it took.
long RunToEnd(const WideString& devicePath, const WideString& commandLine) {
  const auto started = Clock::now();
  WaitForEnd(Start(devicePath, commandLine));
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
}

// Waits for every process the programs started and let go of: this process is
// their subreaper, so they end as its children. Only call it when no process
// that the layer follows is still running.
void WaitForOrphans() {
  const auto deadline = Clock::now() + kGuard;
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid < 0 && errno == ECHILD) return;
    if (pid > 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a started program failed";
      continue;
    }
    ASSERT_LT(Clock::now(), deadline) << "started programs did not end";
    ::usleep(10000);
  }
}

class LaunchersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ::setenv("QUORIX_DISPLAY", "headless", 1);
    quorix::UseHeadlessDisplay();
  }
  void SetUp() override {
    // Each started stand-in records its start and ends, unless a test keeps one.
    ::setenv("QUORIX_MAINSTUB_LINGER_MS", "0", 1);
  }
  void TearDown() override { ::unsetenv("QUORIX_MAINSTUB_LINGER_MS"); }

  std::vector<WideString> Starts() const { return quorix::mainstub::ReadStarts(device_.path() / "quorix-app.log"); }

  TempDevice device_;
};

std::vector<WideString> Sorted(std::vector<WideString> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// ---- QuorixViewTasks ------------------------------------------------------------

struct ButtonCase {
  const char* name;
  const char* assignedProgram;  // null: no button record
  const char* state;            // "up" or "down"
  std::vector<WideString> starts;
  bool waitsForTimer;
};

TEST_F(LaunchersTest, ViewTasksStartsTasksViewAndNewTaskOnlyWhileButtonHeld) {
  const ButtonCase cases[] = {
      {"no button assignment", nullptr, "down", {u"V_TASKS"}, false},
      {"button of another program", "\\Windows\\calendar.exe", "down", {u"V_TASKS"}, false},
      {"button released", "\\Program Files\\Quorix\\QuorixViewTasks.exe", "up", {u"V_TASKS"}, true},
      {"button held", "\\Program Files\\Quorix\\QuorixViewTasks.exe", "down", {u"N_TASK", u"V_TASKS"}, true},
  };
  for (const ButtonCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDevice device;
    SetAppLocation(kMainProgram);
    if (test.assignedProgram) RunDeviceTool({"button", "set", "2", test.assignedProgram});
    RunDeviceTool({"button", "state", "2", test.state});

    const long elapsed = RunToEnd(kViewTasksProgram, u"");
    WaitForOrphans();
    EXPECT_EQ(Sorted(quorix::mainstub::ReadStarts(device.path() / "quorix-app.log")), test.starts);
    // The hold timer cannot fire before its period.
    if (test.waitsForTimer) {
      EXPECT_GE(elapsed, 750);
    }
  }
}

// A real short press: the launcher starts with its button held, and the button is
// let go while the hold timer runs. The press must count as a press, not a hold.
TEST_F(LaunchersTest, ViewTasksButtonReleasedBeforeTheTimerOpensOnlyTheTasksView) {
  SetAppLocation(kMainProgram);
  RunDeviceTool({"button", "set", "2", "\\Program Files\\Quorix\\QuorixViewTasks.exe"});
  RunDeviceTool({"button", "state", "2", "down"});

  HANDLE launcher = Start(kViewTasksProgram, u"");
  ASSERT_NE(launcher, nullptr);
  // Its window exists once it has read the held button; the timer starts with it.
  const auto deadline = Clock::now() + kGuard;
  while (!FindWindowW(u"QuorixLauncherWndClass", nullptr) && Clock::now() < deadline) Sleep(5);
  const auto windowSeen = Clock::now();
  ASSERT_LT(windowSeen, deadline) << "the launcher never made its window";

  HKEY button = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, quorix::HardwareButtonKeyPath(VK_APP2).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &button, nullptr),
            ERROR_SUCCESS);
  const DWORD up = 0;
  EXPECT_EQ(RegSetValueExW(button, u"Down", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&up), sizeof up),
            ERROR_SUCCESS);
  RegCloseKey(button);
  const auto releasedAfter =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - windowSeen).count();
  // The release must reach the launcher well within its 750 ms period to test a press.
  ASSERT_LT(releasedAfter, 400) << "the release came too late to test a short press";

  WaitForEnd(launcher);
  WaitForOrphans();
  EXPECT_EQ(Starts(), std::vector<WideString>{u"V_TASKS"}) << "released " << releasedAfter << " ms after the window";
}

TEST_F(LaunchersTest, ViewTasksNeedsAnAppLocationThatFitsItsSpace) {
  // Paths of 129 and 130 characters reach the stand-in through a link on the device.
  const auto pathOfLength = [](std::size_t length) {
    return u"\\" + WideString(length - 12, u'L') + u"\\Quorix.exe";
  };
  struct Case {
    const char* name;
    bool suiteKey;
    std::optional<WideString> appLocation;
    std::vector<WideString> starts;
  };
  const Case cases[] = {
      {"no suite key", false, std::nullopt, {}},
      {"AppLocation missing", true, std::nullopt, {}},
      {"AppLocation empty", true, WideString(), {}},
      {"AppLocation of 129 characters", true, pathOfLength(129), {u"N_TASK", u"V_TASKS"}},
      {"AppLocation of 130 characters", true, pathOfLength(130), {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDevice device;
    for (std::size_t length : {129u, 130u}) {
      const std::filesystem::path link = device.fs() / WideToUtf8(pathOfLength(length).substr(1, length - 12));
      std::filesystem::create_directories(link);
      std::filesystem::create_symlink(ProgramFolder() / "Quorix", link / "Quorix.exe");
    }
    if (test.suiteKey) SetAppLocation(test.appLocation);
    RunDeviceTool({"button", "set", "1", "\\Program Files\\Quorix\\QuorixViewTasks.exe"});
    RunDeviceTool({"button", "state", "1", "down"});

    const long elapsed = RunToEnd(kViewTasksProgram, u"");
    WaitForOrphans();
    EXPECT_EQ(Sorted(quorix::mainstub::ReadStarts(device.path() / "quorix-app.log")), test.starts);
    // An empty path skips both starts but still waits to test the button.
    if (test.appLocation && test.appLocation->empty()) {
      EXPECT_GE(elapsed, 750);
    }
  }
}

// ---- QuorixForward --------------------------------------------------------------

TEST_F(LaunchersTest, ForwarderDoesNothingWhileMainProgramIsNotRunning) {
  SetAppLocation(kMainProgram);
  RunToEnd(u"\\Program Files\\Quorix\\QuorixForward.exe", u"Tasks");
  WaitForOrphans();
  EXPECT_TRUE(Starts().empty());
}

TEST_F(LaunchersTest, ForwarderHandsItsCommandLineToTheRunningMainProgram) {
  struct Case {
    const char* name;
    WideString commandLine;
    std::optional<WideString> forwarded;  // none: not forwarded
  };
  const Case cases[] = {
      {"empty command line", u"", u" NoActivate"},
      {"one letter", u"T", u"T NoActivate"},
      {"348 characters, the longest that fits", WideString(348, u'x'), WideString(348, u'x') + u" NoActivate"},
      {"349 characters do not fit and are not forwarded", WideString(349, u'y'), std::nullopt},
      {"far too long", WideString(5000, u'z'), std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDevice device;
    SetAppLocation(kMainProgram);

    // The main program runs until the test closes it.
    ::unsetenv("QUORIX_MAINSTUB_LINGER_MS");
    HANDLE main = Start(kMainProgram, u"RUNNING");
    ::setenv("QUORIX_MAINSTUB_LINGER_MS", "0", 1);
    HWND mainWindow = nullptr;
    const auto deadline = Clock::now() + kGuard;
    while (!(mainWindow = FindWindowW(u"Quorix App", nullptr)) && Clock::now() < deadline) Sleep(10);
    ASSERT_NE(mainWindow, nullptr);

    RunToEnd(u"\\Program Files\\Quorix\\QuorixForward.exe", test.commandLine);
    EXPECT_TRUE(PostMessageW(mainWindow, WM_CLOSE, 0, 0));
    WaitForEnd(main);
    WaitForOrphans();

    std::vector<WideString> expected{u"RUNNING"};
    if (test.forwarded) expected.push_back(*test.forwarded);
    EXPECT_EQ(quorix::mainstub::ReadStarts(device.path() / "quorix-app.log"), expected);
  }
}

}  // namespace
