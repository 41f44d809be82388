// Searching never changes the device: the find tool, run in this process on the
// headless screen with the input a person gives (taps, typed text, Find, Stop, a
// new scope from the scope selector), leaves every row of every table of
// objectstore.db and every byte of every note file as it found them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "appointment_fixture.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "running_find_app.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

using records_test::MakeFileTime;
using records_test::TestDatabase;
using records_test::Values;

// Limit for each wait, so a search that does not end fails the test instead of hanging it.
constexpr DWORD GuardMs = 30000;

// Gives contacts, tasks, appointments and the notes in both folders a word beginning with "sh", so
// that each kind has something for the first search text to match. The inner block ends the lives
// of the database objects before the snapshots are taken.
void FillDevice(const quorix::testing::TempDevice& device) {
  quorix::testing::SetDeviceZone(appointments_test::DeviceZone);
  {
    TestDatabase contacts(ContactsDatabaseName);
    contacts.Add(Values().Text(PropertyId::FileAs, u"Shopwright, Ann").TextBlob(PropertyId::Notes, "met at the shop"));
    contacts.Add(Values().Text(PropertyId::FileAs, u"Hill, Bo").Text(PropertyId::Company, u"Shepherd's"));
    TestDatabase tasks(TasksDatabaseName);
    tasks.Add(Values().Text(PropertyId::Subject, u"Shop for the party").Time(PropertyId::TaskDueDate, MakeFileTime(2024, 5, 1)));
    TestDatabase appointments(AppointmentsDatabaseName);
    auto moved = appointments_test::ChangedOccurrence(1, 600, quorix::testing::MakeTime(2004, 3, 9, 11));
    moved.subject = u"Shopping trip";
    // A repeating appointment with a moved occurrence puts a pattern and a zone into the store, so
    // blob values are compared as well as plain ones.
    appointments.Add(Values()
                         .Text(PropertyId::Subject, u"Shelf fitting")
                         .Time(PropertyId::AppointmentStart, MakeFileTime(2004, 3, 1, 10))
                         .Blob(PropertyId::Recurrence, appointments_test::WeeklyPattern(600, {moved}))
                         .Blob(PropertyId::AppointmentTimeZone, appointments_test::ZoneBlob("CET-1CEST,M3.5.0,M10.5.0/3"))
                         .Short(PropertyId::Recurring, 1));
  }
  const std::filesystem::path notes = device.fs() / "My Documents";
  std::filesystem::create_directories(notes / "Work");
  // The unnamed stream closes at the end of the statement, so the bytes are written out before
  // Files reads them.
  std::ofstream(notes / "Shopping.pwi", std::ios::binary) << "milk, eggs, bread";
  std::ofstream(notes / "Work" / "202401151830]0000001A]Shed.pwi", std::ios::binary) << "\xFF\xFEs\0h\0e\0d\0";
}

// An SQLite call that did not succeed fails the test with the store's message:
// a store that cannot be read must never look like one without rows.
bool Succeeded(sqlite3* db, int result, const char* what, int expected = SQLITE_OK) {
  if (result == expected) return true;
  ADD_FAILURE() << what << ": " << sqlite3_errstr(result) << " (" << (db ? sqlite3_errmsg(db) : "no connection") << ")";
  return false;
}

// Steps a statement to its end, calling `row` for each row; false (with a
// failure) when a step ends in an error instead of SQLITE_DONE.
template <typename Row>
bool EachRow(sqlite3* db, sqlite3_stmt* statement, const char* what, const Row& row) {
  int result = SQLITE_OK;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) row();
  return Succeeded(db, result, what, SQLITE_DONE);
}

// A store held by another connection for a moment (a checkpoint) is waited for,
// not read as empty.
constexpr int BusyTimeoutMs = 10000;

// Every row of every table of the object store, each value with its type.
std::map<std::string, std::vector<std::string>> StoreRows(const std::filesystem::path& file) {
  std::map<std::string, std::vector<std::string>> rows;
  struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
  } connection;
  if (!Succeeded(connection.db, sqlite3_open_v2(file.c_str(), &connection.db, SQLITE_OPEN_READONLY, nullptr),
                 "opening the store"))
    return rows;
  sqlite3* db = connection.db;
  if (!Succeeded(db, sqlite3_busy_timeout(db, BusyTimeoutMs), "setting the busy timeout")) return rows;
  struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
  };
  std::vector<std::string> tables;
  {
    Statement list;
    if (!Succeeded(db, sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                                          &list.statement, nullptr),
                   "listing the tables"))
      return rows;
    if (!EachRow(db, list.statement, "listing the tables", [&] {
          tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.statement, 0)));
        }))
      return rows;
  }
  for (const std::string& table : tables) {
    Statement select;
    // Names come from the database's own catalogue, quoted as identifiers.
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    if (!Succeeded(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &select.statement, nullptr), sql.c_str())) continue;
    std::vector<std::string>& out = rows[table];
    sqlite3_stmt* statement = select.statement;
    EachRow(db, statement, sql.c_str(), [&] {
      std::string row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        row += std::to_string(sqlite3_column_type(statement, column)) + ":";
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        row.append(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        row += '|';
      }
      out.push_back(std::move(row));
    });
    std::sort(out.begin(), out.end());
  }
  return rows;
}

// Every note file (every file under the device's file system) with its bytes.
std::map<std::string, std::string> Files(const std::filesystem::path& root) {
  // Keyed by the path below the root, so an added, removed or renamed file differs just as a
  // changed one does. Directories themselves are not recorded.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().lexically_relative(root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

using quorix::testing::PumpUntilCaption;
using quorix::testing::TapCentreOf;
using quorix::testing::WindowText;

TEST(DeviceUnchanged, TypingFindsStopsAndScopeChangesLeaveRecordsAndNotesAsTheyWere) {
  quorix::testing::TempDevice device;
  FillDevice(device);
  const std::filesystem::path store = device.path() / "objectstore.db";
  const auto recordsBefore = StoreRows(store);
  const auto filesBefore = Files(device.fs());
  ASSERT_FALSE(recordsBefore.empty());
  ASSERT_EQ(filesBefore.size(), 2u);

  ASSERT_TRUE(quorix::testing::StartFindAppOnHeadlessScreen());
  HWND dialog = MainFindDialog();
  ASSERT_NE(dialog, nullptr);
  HWND field = GetDlgItem(dialog, IDC_FIND_TEXT);
  HWND button = GetDlgItem(dialog, IDC_FIND_BUTTON);
  HWND list = GetDlgItem(dialog, IDC_FIND_RESULTS);
  const WideString idle = WindowText(button);

  // Typing, then a find that runs to its end.
  TapCentreOf(field);
  quorix::SyntheticCharacters(u"sh");
  quorix::PumpMessagesUntilIdle();
  TapCentreOf(button);
  ASSERT_TRUE(PumpUntilCaption(button, idle, GuardMs));
  EXPECT_GT(ListView_GetItemCount(list), 1);

  // More typing, a find and at once a stop (a second press of the same button).
  TapCentreOf(field);
  quorix::SyntheticCharacters(u"op");
  quorix::PumpMessagesUntilIdle();
  TapCentreOf(button);
  TapCentreOf(button);
  ASSERT_TRUE(PumpUntilCaption(button, idle, GuardMs));

  // Another kind from the scope selector, then a find over it.
  const WideString scopeBefore = WindowText(GetDlgItem(dialog, IDC_FIND_SCOPE_LABEL));
  TapCentreOf(GetDlgItem(dialog, IDC_FIND_SCOPE_DROP));
  quorix::SyntheticKeyPress(VK_DOWN);
  quorix::SyntheticKeyPress(VK_RETURN);
  quorix::PumpMessagesUntilIdle();
  EXPECT_NE(WindowText(GetDlgItem(dialog, IDC_FIND_SCOPE_LABEL)), scopeBefore) << "the scope did not change";
  TapCentreOf(button);
  ASSERT_TRUE(PumpUntilCaption(button, idle, GuardMs));

  quorix::testing::CloseFindApp();
  EndFindApp();

  EXPECT_EQ(StoreRows(store), recordsBefore);
  EXPECT_EQ(Files(device.fs()), filesBefore);
}

}  // namespace
