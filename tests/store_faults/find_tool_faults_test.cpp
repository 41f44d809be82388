// The find tool on devices with faults, on the headless screen: a person taps
// into the search field, types, taps Find and reads the list. The program runs
// in a child process of the test (it starts once per process, and the
// read-only case runs it as another user); the child writes the rows the list
// shows once the find has ended, one per line: the kind (-1 for a message row),
// a tab, the description.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fault_device.h"
#include "find/records/find_result.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "running_find_app.h"

namespace {

namespace fs = std::filesystem;
using namespace store_faults;

constexpr const char* kTextVariable = "QUORIX_FAULTS_FIND_TEXT";
constexpr int kContacts = 1200;

using quorix::testing::TapCentreOf;
using quorix::testing::WindowText;

// The child: the find tool, one find, its rows on standard output.
TEST(FindToolChild, FindsAndListsTheRows) {
  const char* text = std::getenv(kTextVariable);
  if (!text) GTEST_SKIP() << "only runs as a child of the find tool fault tests";
  ASSERT_TRUE(quorix::testing::StartFindAppOnHeadlessScreen());
  HWND dialog = MainFindDialog();
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, IDC_FIND_BUTTON);
  const WideString idle = WindowText(button);
  TapCentreOf(GetDlgItem(dialog, IDC_FIND_TEXT));
  quorix::SyntheticCharacters(Utf8ToWide(text));
  quorix::PumpMessagesUntilIdle();
  TapCentreOf(button);
  quorix::testing::PumpUntilCaption(button, idle, 60000);
  EXPECT_EQ(WindowText(button), idle) << "the find did not end";
  HWND list = GetDlgItem(dialog, IDC_FIND_RESULTS);
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    const FindResult* result = RowResult(list, row);
    if (result) std::printf("%d\t%s\n", static_cast<int>(result->kind), WideToUtf8(result->description).c_str());
  }
  std::fflush(stdout);
  quorix::testing::CloseFindApp();
  EndFindApp();
}

struct Row {
  int kind = 0;
  std::string description;
};

class FindToolFaults : public FaultDeviceTest {
 protected:
  FindToolFaults() : FaultDeviceTest(kContacts) {}

  // The rows of a find for the contacts' word, and the child's exit status.
  std::vector<Row> Find(RunOptions options, int& status) {
    options.environment.push_back(std::string(kTextVariable) + "=" + kContactWord);
    options.environment.push_back("QUORIX_DEVICE=" + device_.path().string());
    const ProgramRun run = RunProgram(fs::read_symlink("/proc/self/exe").string(), {"--gtest_filter=FindToolChild.*"},
                                      work_ / "find", options);
    status = run.status;
    std::vector<Row> rows;
    std::size_t at = 0;
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = run.out.substr(at, end - at);
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos || line.rfind("[", 0) == 0) continue;  // the test framework's own lines
      rows.push_back(Row{std::atoi(line.substr(0, tab).c_str()), line.substr(tab + 1)});
    }
    EXPECT_EQ(status, 0) << run.out << run.err;
    return rows;
  }

  static int Hits(const std::vector<Row>& rows) {
    int hits = 0;
    for (const Row& row : rows) hits += row.kind >= 0 ? 1 : 0;
    return hits;
  }

};

// The records are still searched when only the registry cannot be read; the
// row that says so follows the hits.
TEST_F(FindToolFaults, AStoreThatCannotBeReadIsSaidInTheListNotNothingFound) {
  struct Case {
    const char* file;
    const char* cause;
    std::function<void(const fs::path&)> damage;
    int hits;
  };
  const Case cases[] = {
      {"objectstore.db", "the file is cut short: ", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       0},
      {"objectstore.db", "the file does not exist", [](const fs::path& file) { fs::remove(file); }, 0},
      {"registry.db", "the file is not a SQLite database",
       [](const fs::path& file) {
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.write("not a store, not SQLite at all.", 32);
       },
       kContacts},
  };
  const fs::path pristine = work_ / "pristine";
  fs::create_directories(work_);
  fs::copy(device_.path(), pristine, fs::copy_options::recursive);
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.file) + ": " + each.cause);
    fs::remove_all(device_.path());
    fs::copy(pristine, device_.path(), fs::copy_options::recursive);
    const fs::path file = device_.path() / each.file;
    each.damage(file);
    const bool existed = fs::exists(file);
    const auto size = existed ? fs::file_size(file) : 0;
    int status = -1;
    const std::vector<Row> rows = Find({}, status);
    ASSERT_EQ(static_cast<int>(rows.size()), each.hits + 1);
    EXPECT_EQ(Hits(rows), each.hits);
    EXPECT_EQ(rows.back().kind, -1);
    EXPECT_NE(rows.back().description.find(file.string() + ": " + each.cause), std::string::npos) << rows.back().description;
    ASSERT_EQ(fs::exists(file), existed) << "a store was made";
    if (existed) {
      EXPECT_EQ(fs::file_size(file), size) << "the store was written";
    }
  }
}

TEST_F(FindToolFaults, RecordsOfADamagedPageAreCountedInARowAfterTheHits) {
  const fs::path store = device_.path() / "objectstore.db";
  const RecordsPage page = MiddleRecordsPage(store);
  ASSERT_GT(page.records, 0);
  ZeroPage(store, page.number);
  int status = -1;
  const std::vector<Row> rows = Find({}, status);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(Hits(rows), kContacts - page.records);
  EXPECT_EQ(rows.back().kind, -1);
  EXPECT_NE(rows.back().description.find(std::to_string(page.records) + " records could not be read"), std::string::npos)
      << rows.back().description;
}

TEST_F(FindToolFaults, ADeviceItsUserCannotWriteIsSearchedAndLeftUnchanged) {
  const fs::path runtime = work_ / "runtime";
  MakeReadOnlyForPrograms(device_.path(), runtime);
  const auto before = FolderContents(device_.path());
  int status = -1;
  const std::vector<Row> rows = Find(RunOptions{.asOtherUser = true, .environment = {"XDG_RUNTIME_DIR=" + runtime.string()}, .readOnlyMount = {}}, status);
  EXPECT_EQ(Hits(rows), kContacts);
  EXPECT_EQ(static_cast<int>(rows.size()), kContacts) << "a message row: " << (rows.empty() ? "" : rows.back().description);
  EXPECT_TRUE(FolderContents(device_.path()) == before) << "the device was written";
}

// The same on a read-only bind mount, where writes fail as a read-only file system.
TEST_F(FindToolFaults, ADeviceOnAReadOnlyMountIsSearchedAndLeftUnchanged) {
  if (!CanMountReadOnly(device_.path(), work_ / "probe")) {
    GTEST_SKIP() << "no read-only bind mount can be made here; a device its user cannot write is tested above";
  }
  const fs::path runtime = work_ / "mount-runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const auto before = FolderContents(device_.path());
  int status = -1;
  const std::vector<Row> rows =
      Find(RunOptions{.asOtherUser = false, .environment = {"XDG_RUNTIME_DIR=" + runtime.string()}, .readOnlyMount = device_.path()}, status);
  EXPECT_EQ(Hits(rows), kContacts);
  EXPECT_EQ(static_cast<int>(rows.size()), kContacts) << "a message row: " << (rows.empty() ? "" : rows.back().description);
  EXPECT_TRUE(FolderContents(device_.path()) == before) << "the device was written";
}

}  // namespace
