// --help on each program of ours, run as a real process from an empty folder on
// a temporary device: the program prints its usage on standard output and
// exits 0, and does nothing else (no window, no search, no start of another
// program, no file where it was started, such as a snapshot named --help).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "temp_device.h"

namespace {

using device_tool_test::RunProgram;
using device_tool_test::ToolRun;

struct ProgramCase {
  std::string program;
  // What its usage has to say: the program's name after "usage: ", and the
  // words a person needs (options, the find tool's scope words).
  std::vector<std::string> usageWords;
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c) { return out << c.program; }

const ProgramCase kPrograms[] = {
    {"QuorixFind", {"usage: QuorixFind", "AllItems", "AlarmNotes", "Appointments", "Contacts", "Tasks"}},
    {"quorix-find-snapshot", {"usage: quorix-find-snapshot", "FILE.png", "--timings", "--pause MS", "--open"}},
    {"QuorixViewTasks", {"usage: QuorixViewTasks", "AppLocation"}},
    {"QuorixForward", {"usage: QuorixForward", "NoActivate", "AppLocation"}},
    {"Quorix", {"usage: Quorix ", "QUORIX_MAINSTUB_LINGER_MS"}},
    {"quorix-device", {"usage: quorix-device", "--device DIR"}},
    {"quorix-search", {"usage: quorix-search", "--device DIR", "--scope"}},
    {"quorix-demo", {"usage: quorix-demo", "--snapshot FILE.png"}},
};

// A program that does not take --help would run on (the find tool waits for a
// person): the guard ends it after this long, and the run then fails.
constexpr char kGuardSeconds[] = "60";

std::filesystem::path ProgramFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// The test process works in the given folder while this lives, so that the
// program it starts does too.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class HelpOption : public ::testing::TestWithParam<ProgramCase> {
 protected:
  void SetUp() override {
    // Whatever the machine has: the programs must not reach a display or
    // linger, should they miss --help.
    ::setenv("QUORIX_DISPLAY", "headless", 1);
    ::setenv("QUORIX_MAINSTUB_LINGER_MS", "0", 1);
  }
  void TearDown() override {
    ::unsetenv("QUORIX_DISPLAY");
    ::unsetenv("QUORIX_MAINSTUB_LINGER_MS");
  }

  quorix::testing::TempDevice device_;
};

TEST_P(HelpOption, PrintsUsageOnStandardOutputAndExitsZeroWritingNothingWhereStarted) {
  const ProgramCase& c = GetParam();
  const std::filesystem::path started = device_.path() / "started-here";
  ToolRun run;
  {
    const WorkingFolder working(started);
    run = RunProgram("/usr/bin/timeout", {kGuardSeconds, (ProgramFolder() / c.program).string(), "--help"},
                     device_.path() / "captured");
  }
  EXPECT_EQ(run.status, 0) << "standard output: " << run.out << "\nstandard error: " << run.err;
  for (const std::string& word : c.usageWords)
    EXPECT_TRUE(run.out.find(word) != std::string::npos) << "no \"" << word << "\" in what it printed: " << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesIn(started), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, HelpOption, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                           std::string name;
                           for (const char c : info.param.program) name += c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
