// A find after typing lists exactly what the same find lists without typing: the
// levels the workers build while the user types (re-tests of shorter texts' hits)
// must not change the result. Each case types its texts into a running engine,
// possibly changing scope and options on the way, and compares the rows of its
// find with those of a freshly started engine asked for the final text alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "appointment_fixture.h"
#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "test_store.h"

namespace engine_test {
namespace {

using quorix::testing::MakeTime;
using records_test::TestDatabase;
using records_test::Values;

struct Row {
  WideString description;
  CEOID record;
  int kind;
  auto operator<=>(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "('" << WideToUtf8(row.description) << "', " << row.record << ", " << row.kind << ")";
}

// A running engine and what it posted.
class Engine {
 public:
  Engine() {
    SetSearchCancelled(false);
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(log_);
    EXPECT_TRUE(engine_.Start(std::move(setup)));
  }
  SearchCoordinator& operator*() { return engine_; }
  SearchCoordinator* operator->() { return &engine_; }

  std::vector<Row> Find(SearchScope scope, LPCWSTR text) {
    const int before = Count(log_.Events(), EventKind::Dialog, -1, WM_FIND_COMPLETE);
    engine_.SetScope(scope);
    engine_.Find(text);
    EXPECT_TRUE(log_.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE, before + 1));
    std::vector<Row> rows;
    const std::vector<EngineEvent> events = log_.Events();
    for (const EngineEvent& result : Results(events)) {
      if (result.record != 0) rows.push_back({result.text, result.record, result.itemKind});
    }
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), taken_)));
    taken_ += rows.size();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

 private:
  EventLog log_;
  SearchCoordinator engine_;
  std::size_t taken_ = 0;
};

struct TypedCase {
  const char* name;
  std::function<void()> fill;            // the device's records
  std::function<void(Engine&)> typing;   // what happens before the find
  SearchScope scope;
  const char16_t* text;
  std::size_t rows;  // how many rows the direct find lists, so that a case cannot pass empty
};

void AddTaskInCategory() {
  TestDatabase categories(CategoriesDatabaseName, PropertyId::CategoryName);
  categories.Add(Values().Text(PropertyId::CategoryName, u"Work").Short(PropertyId::CategoryNumber, 3));
  TestDatabase tasks(TasksDatabaseName);
  tasks.Add(Values().Text(PropertyId::Subject, u"Book the ferry").Blob(PropertyId::Categories, {0x08, 0, 0, 0}));
}

// A series found by its own subject for "shop", and only by a changed occurrence's
// subject for "shopp".
void AddSeriesWithChangedOccurrence() {
  quorix::testing::SetDeviceZone(appointments_test::DeviceZone);
  auto moved = appointments_test::ChangedOccurrence(1, 600, MakeTime(2004, 3, 9, 11));
  moved.subject = u"Shopping trip";
  TestDatabase appointments(AppointmentsDatabaseName);
  appointments.Add(Values()
                       .Text(PropertyId::Subject, u"Shop opening")
                       .Time(PropertyId::AppointmentStart, records_test::MakeFileTime(2004, 3, 1, 10))
                       .Blob(PropertyId::Recurrence, appointments_test::WeeklyPattern(600, {moved}))
                       .Blob(PropertyId::AppointmentTimeZone, appointments_test::ZoneBlob("CET-1CEST,M3.5.0,M10.5.0/3"))
                       .Short(PropertyId::Recurring, 1));
}

void AddContactsInBothCases() {
  TestDatabase contacts(ContactsDatabaseName);
  contacts.Add(Values().Text(PropertyId::FileAs, u"Lake, Ann"));
  contacts.Add(Values().Text(PropertyId::FileAs, u"island"));
}

TEST(TypedFindTest, AFindAfterTypingListsWhatTheSameFindListsWithoutTyping) {
  const TypedCase cases[] = {
      // A worker's first level filled while typing ('w' is not scanned, 'wo' is)
      // still knows the category names.
      {"category match in a worker's first search", AddTaskInCategory,
       [](Engine& engine) {
         engine->SetScope(SearchScopeTasks);
         engine->Prepare(u"w");
         engine->Prepare(u"wo");
       },
       SearchScopeTasks, u"wor", 1},
      // The series row itself goes once only its changed occurrence matches.
      {"series that only a changed occurrence still matches", AddSeriesWithChangedOccurrence,
       [](Engine& engine) {
         engine->SetScope(SearchScopeAppointments);
         engine->Prepare(u"sh");
         engine->Prepare(u"shop");
       },
       SearchScopeAppointments, u"shopp", 1},
      // Levels typed with match case on, kept by a worker the find left out, are
      // not reused once match case is off.
      {"options changed after a worker was left out of a find", AddContactsInBothCases,
       [](Engine& engine) {
         GlobalFindOptions().searchCase = 1;
         engine->SetScope(SearchScopeContacts);
         engine->Prepare(u"la");
         engine.Find(SearchScopeTasks, u"la");
         GlobalFindOptions().searchCase = 0;
       },
       SearchScopeContacts, u"la", 2},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    quorix::testing::TempDevice device;
    records_test::ScopedSearchOptions options{SearchTypeFieldsOnly, 0};
    c.fill();

    std::vector<Row> direct;
    {
      Engine fresh;
      direct = fresh.Find(c.scope, c.text);
    }
    EXPECT_EQ(direct.size(), c.rows);

    Engine typed;
    c.typing(typed);
    EXPECT_EQ(typed.Find(c.scope, c.text), direct);
  }
}

}  // namespace
}  // namespace engine_test
