// The standard workers behind the real coordinator over a real device: contacts
// and tasks are found in their databases and listed with their labels, kinds and
// record ids, as are appointments through their own poster; the category names
// are read again at every full scan; missing databases find nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "test_store.h"
#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/level_cache.h"
#include "find/engine/record_worker.h"
#include "find/engine/worker_loop.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/records/property_ids.h"
#include "find/records/record_digests.h"
#include "find/records/record_store.h"
#include "find/settings/find_options.h"
#include "platform/errors.h"
#include "temp_device.h"

namespace engine_test {
namespace {

using records_test::TestDatabase;
using records_test::Values;
using Texts16 = std::vector<WideString>;

WideString LabelOf(int worker) { return Utf8ToWide("label " + std::to_string(StandardWorkerTable()[worker].labelId)); }

class RecordWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSearchCancelled(false); }
  void TearDown() override { engine.Shutdown(); }

  void Start(SearchScope scope) {
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(log);
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    ASSERT_TRUE(engine.Start(std::move(setup)));
    engine.SetScope(scope);
  }

  void FindAndWait(LPCWSTR text) {
    const int before = Count(log.Events(), EventKind::Dialog, -1, WM_FIND_COMPLETE);
    engine.Find(text);
    ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE, before + 1));
  }

  std::vector<EngineEvent> FinalEvents() {
    engine.Shutdown();
    return log.Events();
  }

  quorix::testing::TempDevice device;
  records_test::ScopedSearchOptions options{SearchTypeFieldsOnly, 0};
  EventLog log;
  SearchCoordinator engine;
};

// The results of one worker, as (description, record id, kind).
struct Row {
  WideString description;
  CEOID record;
  int kind;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "('" << WideToUtf8(row.description) << "', " << row.record << ", " << row.kind << ")";
}

std::vector<Row> RowsLabelled(const std::vector<EngineEvent>& events, const WideString& label) {
  std::vector<Row> rows;
  for (const EngineEvent& result : Results(events)) {
    if (result.label == label) rows.push_back({result.text, result.record, result.itemKind});
  }
  return rows;
}

TEST_F(RecordWorkerTest, ContactsTasksAndAppointmentsAreFoundAndListedInGroups) {
  TestDatabase contacts(u"Contacts Database");
  TestDatabase tasks(u"Tasks Database");
  TestDatabase appointments(u"Appointments Database");
  const CEOID ann = contacts.Add(Values().Text(PropertyId::FileAs, u"Lake, Ann").Text(PropertyId::HomeTelephone, u"1"));
  contacts.Add(Values().Text(PropertyId::FileAs, u"Hill, Bo").Text(PropertyId::Company, u"Hillside"));
  const CEOID cy = contacts.Add(Values().Text(PropertyId::FileAs, u"Brook, Cy").Text(PropertyId::Company, u"LAKE works"));
  const CEOID call = tasks.Add(Values().Text(PropertyId::Subject, u"Call the lake office"));
  tasks.Add(Values().Text(PropertyId::Subject, u"Pay rent"));
  const CEOID walk = appointments.Add(Values().Text(PropertyId::Subject, u"Walk by the lake"));

  Start(SearchScopeAll);
  engine.Prepare(u"la");
  engine.Prepare(u"lak");
  FindAndWait(u"Lake");

  const auto events = FinalEvents();
  EXPECT_EQ(RowsLabelled(events, LabelOf(ContactsWorker)),
            (std::vector<Row>{{u"Lake, Ann", ann, static_cast<int>(ItemKind::Contact)},
                              {u"Brook, Cy", cy, static_cast<int>(ItemKind::Contact)}}));
  EXPECT_EQ(RowsLabelled(events, LabelOf(TasksWorker)),
            (std::vector<Row>{{u"Call the lake office", call, static_cast<int>(ItemKind::Task)}}));
  EXPECT_EQ(RowsLabelled(events, LabelOf(AppointmentsWorker)),
            (std::vector<Row>{{u"Walk by the lake", walk, static_cast<int>(ItemKind::Appointment)}}));
  EXPECT_EQ(Results(events).size(), 4u) << Dump(events);

  const Texts16 labels = ResultLabels(events);
  int groups = labels.empty() ? 0 : 1;
  for (std::size_t i = 1; i < labels.size(); ++i) groups += labels[i] != labels[i - 1] ? 1 : 0;
  EXPECT_EQ(groups, 3) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), 1);
  EXPECT_EQ(events.back().message, WM_FIND_COMPLETE);
}

// Options changed between typing and Find (the options dialog, accepted, has the
// levels reset): the find answers under the new options, never with the hits
// of a level built under the old ones.
TEST_F(RecordWorkerTest, AFindAfterChangedOptionsAnswersUnderTheNewOptions) {
  TestDatabase tasks(u"Tasks Database");
  const CEOID call = tasks.Add(Values().Text(PropertyId::Subject, u"Call Ada"));
  const CEOID rent = tasks.Add(Values().Text(PropertyId::Subject, u"Pay rent").TextBlob(PropertyId::Notes, "ask ada"));
  struct Case {
    const char* what;
    DWORD searchType;
    DWORD searchCase;
    const char16_t* found;
    std::vector<CEOID> records;
  };
  const Case cases[] = {
      {"notes only", SearchTypeNotesOnly, 0, u"ada", {rent}},
      {"fields and notes", SearchTypeFieldsAndNotes, 0, u"ada", {call, rent}},
      {"match case", SearchTypeFieldsAndNotes, 1, u"Ada", {call}},
  };
  Start(SearchScopeTasks);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    GlobalFindOptions().searchType = SearchTypeFieldsOnly;
    GlobalFindOptions().searchCase = 0;
    const std::size_t before = log.Events().size();
    engine.Prepare(u"ad");
    engine.Prepare(each.found);
    // Time for the prepares to build their levels under the first options; the
    // find must be right whether they did or not.
    Sleep(200);
    GlobalFindOptions().searchType = each.searchType;
    GlobalFindOptions().searchCase = each.searchCase;
    engine.ResetLevels();
    FindAndWait(each.found);
    const auto all = log.Events();
    std::vector<CEOID> records;
    for (const EngineEvent& result : Results({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()}))
      records.push_back(result.record);
    EXPECT_EQ(records, each.records);
  }
}

TEST_F(RecordWorkerTest, EveryFullScanReadsTheCategoryNamesAgain) {
  TestDatabase categories(u"\\Categories Database", PropertyId::CategoryName);
  TestDatabase tasks(u"Tasks Database");
  categories.Add(Values().Text(PropertyId::CategoryName, u"Work").Short(PropertyId::CategoryNumber, 3));
  const CEOID trip = tasks.Add(
      Values().Text(PropertyId::Subject, u"Book the ferry").Blob(PropertyId::Categories, {0x08, 0, 0, 0}));

  Start(SearchScopeTasks);
  FindAndWait(u"holiday");
  EXPECT_EQ(Results(log.Events()).size(), 0u);

  // The same category number under a new name, while the engine runs.
  categories.Add(Values().Text(PropertyId::CategoryName, u"Holiday").Short(PropertyId::CategoryNumber, 3));
  FindAndWait(u"holiday");

  EXPECT_EQ(RowsLabelled(FinalEvents(), LabelOf(TasksWorker)),
            (std::vector<Row>{{u"Book the ferry", trip, static_cast<int>(ItemKind::Task)}}));
}

// Each request of a worker reads the store as it is when the request begins:
// records added, rewritten and deleted by another thread between two finds
// show in the second.
TEST_F(RecordWorkerTest, ChangesBetweenRequestsShowAtTheNextFind) {
  TestDatabase tasks(u"Tasks Database");
  const CEOID first = tasks.Add(Values().Text(PropertyId::Subject, u"Book the ferry"));
  const CEOID second = tasks.Add(Values().Text(PropertyId::Subject, u"Pack"));

  Start(SearchScopeTasks);
  FindAndWait(u"ferry");
  const std::size_t firstFind = Results(log.Events()).size();

  CEOID added = 0;
  std::thread([&] {
    CEOID id = tasks.id();
    HANDLE writer = CeOpenDatabase(&id, nullptr, 0, 0, nullptr);
    added = tasks.Add(Values().Text(PropertyId::Subject, u"Ferry tickets"));
    Values rewritten;
    rewritten.Text(PropertyId::Subject, u"Pack for the ferry");
    EXPECT_EQ(CeWriteRecordProps(writer, second, 1, rewritten.Get().data()), second);
    EXPECT_TRUE(CeDeleteRecord(writer, first));
    CloseHandle(writer);
  }).join();
  FindAndWait(u"ferry");

  const auto events = FinalEvents();
  EXPECT_EQ(firstFind, 1u);
  const std::vector<Row> rows = RowsLabelled(events, LabelOf(TasksWorker));
  const auto task = static_cast<int>(ItemKind::Task);
  ASSERT_EQ(rows.size(), 3u) << Dump(events);
  EXPECT_EQ(rows[0], (Row{u"Book the ferry", first, task}));
  EXPECT_EQ(std::vector<Row>(rows.begin() + 1, rows.end()),
            (std::vector<Row>{{u"Pack for the ferry", second, task}, {u"Ferry tickets", added, task}}));
}

TEST_F(RecordWorkerTest, WithoutDatabasesEveryWorkerStillAnswers) {
  Start(SearchScopeAll);
  engine.Prepare(u"ab");
  FindAndWait(u"abc");

  const auto events = FinalEvents();
  EXPECT_EQ(Count(events, EventKind::Dialog), 1) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), 1);
}

// A store that cannot be opened is no empty store: after the find each record
// worker tells why its database did not open, before the find's end. (A store
// that has no such databases tells nothing: the test above.)
TEST_F(RecordWorkerTest, AStoreThatCannotBeOpenedIsToldAfterTheFind) {
  std::filesystem::resize_file(device.path() / "objectstore.db", 0);
  Start(SearchScopeAll);
  FindAndWait(u"abc");

  const auto events = FinalEvents();
  std::vector<std::pair<WPARAM, LPARAM>> told;
  bool afterComplete = false;
  for (const EngineEvent& event : events) {
    if (event.kind != EventKind::Dialog) continue;
    if (event.message == WM_FIND_COMPLETE) afterComplete = true;
    if (event.message == WM_FIND_UNREAD) {
      EXPECT_FALSE(afterComplete) << Dump(events);
      told.emplace_back(event.wParam, event.lParam);
    }
  }
  EXPECT_EQ(told, (std::vector<std::pair<WPARAM, LPARAM>>(3, {0, static_cast<LPARAM>(ERROR_FILE_CORRUPT)})))
      << Dump(events);
  EXPECT_EQ(std::filesystem::file_size(device.path() / "objectstore.db"), 0u) << "the store was written";
}

// The largest database the store allows: each matching contact arrives once and
// in store order, after a full scan while typing and a re-test at the find.
TEST_F(RecordWorkerTest, AFullContactsDatabaseListsEveryHitOnceInStoreOrder) {
  constexpr int kContacts = 65535;
  TestDatabase contacts(u"Contacts Database");
  std::vector<CEOID> expected;
  for (int i = 0; i < kContacts; ++i) {
    // Every 64th contact works at the lake; the others elsewhere.
    const bool lake = i % 64 == 0;
    const WideString name = Utf8ToWide("Contact " + std::to_string(i));
    const CEOID id = contacts.Add(Values()
                                      .Text(PropertyId::FileAs, name)
                                      .Text(PropertyId::Company, lake ? u"Lakeside" : u"Hillside"));
    if (lake) expected.push_back(id);
  }

  Start(SearchScopeContacts);
  engine.Prepare(u"lakes");
  FindAndWait(u"lakeside");

  std::vector<CEOID> arrived;
  for (const EngineEvent& result : Results(FinalEvents())) arrived.push_back(result.record);
  EXPECT_EQ(arrived.size(), expected.size());
  EXPECT_TRUE(arrived == expected) << "the hits differ from the lake contacts in store order";
}


// The record matcher of one worker, driven request by request as the worker
// loop drives it: a prepare keeps the digests of its scan's hits and the next
// keystrokes re-test on them, unless the database or the options changed.
class RecordMatcherOpsTest : public ::testing::Test {
 protected:
  RecordMatcherOpsTest() {
    SetSearchCancelled(false);
    context_.slot = &slot_;
    contact_ = contacts_.Add(
        Values().Text(PropertyId::FileAs, u"Andersson, Margit").Text(PropertyId::FirstName, u"Margit"));
    contacts_.Add(Values().Text(PropertyId::FileAs, u"Berg, Mats"));
    database_ = OpenDatabaseByName(u"Contacts Database", 0, true, &databaseId_);
    ops_ = std::make_unique<RecordMatcherOps>(context_, database_.get(), databaseId_);
  }

  // One request of the worker: its own view of the store.
  void Request(const char16_t* text, bool find = false) {
    WorkerRequestView view(database_.get());
    UpdateLevels(cache_, *ops_, text, find);
  }
  std::vector<CEOID> LastHits() const {
    std::vector<CEOID> ids;
    for (const RecordHit& hit : cache_.back().hits) ids.push_back(hit.recordId);
    return ids;
  }
  // Another program renames the contact: the record count stays.
  void RenameFromAnotherThread(const char16_t* name) {
    std::thread([&] {
      CEOID id = contacts_.id();
      HANDLE writer = CeOpenDatabase(&id, nullptr, 0, 0, nullptr);
      Values renamed;
      renamed.Text(PropertyId::FileAs, name).Text(PropertyId::FirstName, name);
      EXPECT_EQ(CeWriteRecordProps(writer, contact_, 2, renamed.Get().data()), contact_);
      CloseHandle(writer);
    }).join();
  }

  quorix::testing::TempDevice device_;
  records_test::ScopedSearchOptions options_{SearchTypeFieldsOnly, 0};
  TestDatabase contacts_{u"Contacts Database"};
  CEOID contact_ = 0;
  WorkerSlot slot_;
  WorkerContext context_;
  CEOID databaseId_ = 0;
  DatabaseHandle database_;
  std::unique_ptr<RecordMatcherOps> ops_;
  LevelCache cache_;
};

TEST_F(RecordMatcherOpsTest, TypingKeepsDigestsThatTheNextKeystrokesShare) {
  Request(u"ma");
  ASSERT_TRUE(cache_.back().digests);
  EXPECT_EQ(cache_.back().hits.size(), 2u);
  Request(u"mar");
  Request(u"marg");
  EXPECT_EQ(cache_.back().digests, cache_.front().digests);
  EXPECT_EQ(LastHits(), std::vector<CEOID>{contact_});
  // A find from an empty cache posts its level and drops it: it keeps none.
  cache_.clear();
  Request(u"margit", true);
  EXPECT_FALSE(cache_.back().digests);
  EXPECT_EQ(LastHits(), std::vector<CEOID>{contact_});
}

TEST_F(RecordMatcherOpsTest, AChangeBetweenKeystrokesIsSeenByTheNextOne) {
  Request(u"ma");
  RenameFromAnotherThread(u"Mary");
  Request(u"marg");
  EXPECT_TRUE(LastHits().empty());
  // The level no longer stands on the scan's digests, nor do the ones after it.
  EXPECT_FALSE(cache_.back().digests);
  RenameFromAnotherThread(u"Margit");
  Request(u"margi");
  EXPECT_TRUE(LastHits().empty());  // narrowed from an empty level, as before
}

TEST_F(RecordMatcherOpsTest, DigestsMadeWithoutMatchCaseAreNotUsedWithIt) {
  Request(u"ma");
  // The level cache of the worker loop drops its levels when the options
  // change; the matcher on its own does not count on that.
  GlobalFindOptions().searchCase = 1;
  Request(u"maR");
  EXPECT_TRUE(LastHits().empty());
  EXPECT_FALSE(cache_.back().digests);
}

}  // namespace
}  // namespace engine_test
