// QuorixFind as a real program on a temporary headless device: a second start
// while the first copy runs brings the first copy forward and ends; other
// programs reach it only with the messages it accepts from them; a typed text
// is searched and the program ends with 0 when its window closes; a start
// without the resource library shows the failure message and ends with 0.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace {

constexpr DWORD FailureGuardMs = 60000;

// A started program whose handles are closed with it.
struct Program {
  PROCESS_INFORMATION info{};
  bool started = false;
  ~Program() {
    if (!started) return;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

bool Start(Program& program, LPCWSTR path, WideString commandLine) {
  program.started = CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                   &program.info) != FALSE;
  return program.started;
}

DWORD ExitCode(const Program& program) {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(program.info.hProcess, &code);
  return code;
}

// Polls for a top-level window of another process; the timeout only guards
// against a program that never makes it.
HWND WaitForWindow(LPCWSTR className, LPCWSTR title, const Program& program) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < FailureGuardMs) {
    if (HWND window = FindWindowW(className, title)) return window;
    if (WaitForSingleObject(program.info.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
    Sleep(20);
  }
  return nullptr;
}

int CountLines(const std::filesystem::path& file, const std::string& start) {
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind(start, 0) == 0 ? 1 : 0;
  return count;
}

class FindProgram : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("QUORIX_DISPLAY", "headless", 1); }
  void TearDown() override { ::unsetenv("QUORIX_DISPLAY"); }
  quorix::testing::TempDevice device_;
};

constexpr LPCWSTR InstalledFind = u"\\Program Files\\Quorix\\QuorixFind.exe";

TEST_F(FindProgram, ASecondStartBringsTheFirstCopyForwardAndEnds) {
  Program first;
  ASSERT_TRUE(Start(first, InstalledFind, u"QuorixFind.exe"));
  HWND window = WaitForWindow(u"Quorix Find App", nullptr, first);
  ASSERT_NE(window, nullptr) << "the first copy made no main window";

  Program second;
  ASSERT_TRUE(Start(second, InstalledFind, u"QuorixFind.exe Tasks"));
  ASSERT_EQ(WaitForSingleObject(second.info.hProcess, FailureGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(second), 0u);
  EXPECT_EQ(WaitForSingleObject(first.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  ASSERT_EQ(WaitForSingleObject(first.info.hProcess, FailureGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(first), 0u);
  // Only the first copy started the editor component, and it released it.
  const auto log = device_.path() / "editor-calls.log";
  EXPECT_EQ(CountLines(log, "QuorixEditor_Initialize "), 1);
  EXPECT_EQ(CountLines(log, "QuorixEditor_Destroy"), 1);
  EXPECT_EQ(CountLines(device_.path() / "dialer-calls.log", "QuorixDialer_Initialize "), 1);
}

// Of the find tool's private messages only WM_SHOW_FIND_DIALOG, with lParam 0,
// comes in from other programs: the others carry pointers or belong to its
// own dialog. The copy that was offered them keeps running and ends normally.
TEST_F(FindProgram, OtherProgramsReachTheMainWindowOnlyWithTheShowFindDialogRequest) {
  constexpr UINT WM_FIND_SELECT_SCOPE = 2202;
  constexpr UINT WM_FIND_RESULT = 2227;
  constexpr UINT WM_SHOW_FIND_DIALOG = 6383;
  Program program;
  ASSERT_TRUE(Start(program, InstalledFind, u"QuorixFind.exe"));
  HWND window = WaitForWindow(u"Quorix Find App", nullptr, program);
  ASSERT_NE(window, nullptr) << "the program made no main window";

  int local = 0;
  const auto pointer = static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(&local));
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool delivered;
  };
  const Case cases[] = {
      {"the request to show the find dialog", WM_SHOW_FIND_DIALOG, 0, 0, true},
      {"the request with any wParam", WM_SHOW_FIND_DIALOG, 7, 0, true},
      {"the request with a non-zero lParam", WM_SHOW_FIND_DIALOG, 0, pointer, false},
      {"a scope for the find dialog", WM_FIND_SELECT_SCOPE, 4, 0, false},
      {"a result that would be a pointer", WM_FIND_RESULT, 0, pointer, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    SetLastError(0);
    EXPECT_EQ(PostMessageW(window, each.message, each.wParam, each.lParam) != FALSE, each.delivered);
    if (!each.delivered) {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
  EXPECT_EQ(WaitForSingleObject(program.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  ASSERT_EQ(WaitForSingleObject(program.info.hProcess, FailureGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(program), 0u);
}

// The find tool used as a person uses it, on the headless screen: a tap into
// the search field, the text typed, a tap on Find (quorix-find-snapshot does
// this and says what the list holds once the search has ended). The search
// reaches the engine's workers and their answers reach the list; closing the
// window ends the program with 0.
TEST_F(FindProgram, ATypedTextIsSearchedAndTheProgramEndsWithZero) {
  const std::filesystem::path notes = device_.fs() / "My Documents";
  std::filesystem::create_directories(notes);
  std::ofstream(notes / "Shopping.pwi") << "milk, eggs, bread";
  struct Case {
    std::string options;
    std::string text;
    std::string said;
  };
  // With a pause the tool waits for the window's messages between taps, and
  // still sees the search end.
  const Case cases[] = {
      {"", "Shop", "Searched for \"Shop\": 1 hit"},
      {"", "zebra", "Searched for \"zebra\": No matching items."},
      {"--pause 50 ", "Shop", "Searched for \"Shop\": 1 hit"},
  };
  const std::filesystem::path tool = std::filesystem::current_path() / "quorix-find-snapshot";
  for (const Case& each : cases) {
    SCOPED_TRACE(each.options + each.text);
    const std::filesystem::path snapshot = device_.path() / ("find-" + each.text + ".png");
    const std::string command = "'" + tool.string() + "' " + each.options + "'" + snapshot.string() + "' " + each.text;
    FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string said;
    char line[256];
    while (std::fgets(line, sizeof line, output)) said += line;
    const int status = ::pclose(output);
    EXPECT_EQ(said, each.said + "\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(snapshot));
  }
}

// The search history across two runs of the program on one device: "ada" is
// searched and the program ends; at the next start the search field shows
// "ada" and its drop-down list offers it.
TEST_F(FindProgram, ATextSearchedIsTheFirstTextAndInTheListAtTheNextStart) {
  const std::filesystem::path tool = std::filesystem::current_path() / "quorix-find-snapshot";
  auto run = [&](const std::string& arguments) {
    const std::string command = "'" + tool.string() + "' '" + (device_.path() / "run.png").string() + "'" + arguments;
    FILE* output = ::popen(command.c_str(), "r");
    std::string said;
    if (!output) return said;
    char line[256];
    while (std::fgets(line, sizeof line, output)) said += line;
    const int status = ::pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return said;
  };
  EXPECT_EQ(run(""), "Search field: \"< ... >\"; its list: empty\n");
  EXPECT_EQ(run(" ada"), "Searched for \"ada\": No matching items.\n");
  EXPECT_EQ(run(""), "Search field: \"ada\"; its list: \"ada\"\n");
}

// The program copied into the device without the resource library beside it;
// the libraries it links by import are linked in from the build.
std::filesystem::path InstallWithoutResources(const std::filesystem::path& fs) {
  const std::filesystem::path bin = std::filesystem::current_path();
  const std::filesystem::path folder = fs / "Program Files" / "Broken";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(bin / "QuorixFind", folder / "QuorixFind");
  for (const auto& entry : std::filesystem::directory_iterator(bin)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".so") && name != "libquorixres.so")
      std::filesystem::create_symlink(entry.path(), folder / name);
  }
  return folder;
}

TEST_F(FindProgram, WithoutTheResourceLibraryItShowsTheFailureAndEndsWithZero) {
  InstallWithoutResources(device_.fs());
  Program program;
  ASSERT_TRUE(Start(program, u"\\Program Files\\Broken\\QuorixFind", u"QuorixFind"));
  HWND box = WaitForWindow(nullptr, u"Error", program);
  ASSERT_NE(box, nullptr) << "no message box titled Error";
  // The program waits for the user; the box's OK ends it.
  EXPECT_EQ(WaitForSingleObject(program.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0));
  ASSERT_EQ(WaitForSingleObject(program.info.hProcess, FailureGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(program), 0u);
  EXPECT_EQ(FindWindowW(u"Quorix Find App", nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(device_.path() / "editor-calls.log"));
}

}  // namespace
