// The workers' request loop behind the real coordinator, over stores in memory:
// how typed texts narrow the levels, what a find posts and in which order, how
// match case shapes the levels, and what a stop or a reset does to a worker.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/hit_posters.h"
#include "platform/unique_handle.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/engine/worker_loop.h"
#include "find/settings/find_options.h"
#include "memory_store.h"
#include "temp_device.h"

namespace engine_test {
namespace {

using Texts16 = std::vector<WideString>;

// Workers that run the engine's own request loop over MemoryStoreMatchers, post
// with the record poster, and build each result from the item's text (an item
// starting with '!' gives no result, as a record without a description).
class MemoryStoreWorkers {
 public:
  MemoryStoreWorkers() { current_ = this; }
  ~MemoryStoreWorkers() { current_ = nullptr; }

  // Replaces the worker's matcher, so call it before Start, as Thread keeps a reference to the
  // matcher while it serves requests. Hooks such as beforeItem belong to the matcher and must be
  // set after this call.
  void SetStore(int worker, std::vector<WideString> items) {
    matchers_[worker] = std::make_unique<MemoryStoreMatcher>(std::move(items));
  }
  MemoryStoreMatcher& Matcher(int worker) { return *matchers_[worker]; }

  // Called on the worker thread before each result is built (the record id).
  std::function<void(CEOID)> beforeBuild;
  // The same, with the building worker's context.
  std::function<void(const WorkerContext&)> whileBuilding;

  // Keeps the standard entries, including the label ids that LabelOf relies on, and swaps only the
  // three functions that would otherwise tie a worker to its real store.
  WorkerTable Table() const {
    WorkerTable table = StandardWorkerTable();
    for (WorkerTableEntry& entry : table) {
      entry.procedure = &MemoryStoreWorkers::Thread;
      entry.buildResult = &MemoryStoreWorkers::Build;
      entry.postHits = &PostRecordHits;
    }
    return table;
  }

 private:
  static DWORD Thread(LPVOID argument) {
    auto& context = *static_cast<WorkerContext*>(argument);
    ServeWorkerRequests(context, *current_.load()->matchers_[context.index], nullptr, 0);
    return 0;
  }

  static std::unique_ptr<FindResult> Build(const WorkerContext& context, HANDLE, CEOID, CEOID recordId) {
    MemoryStoreWorkers& workers = *current_.load();
    if (workers.beforeBuild) workers.beforeBuild(recordId);
    if (workers.whileBuilding) workers.whileBuilding(context);
    const WideString& item = workers.matchers_[context.index]->Item(recordId);
    if (item.starts_with(u'!')) return nullptr;
    auto result = std::make_unique<FindResult>();
    result->item = recordId;
    result->kind = ItemKind::Contact;
    result->label = context.kindLabel;
    result->description = item;
    return result;
  }

  // The worker table holds plain function pointers, so Thread and Build find their object through
  // this static. Only one MemoryStoreWorkers can therefore be in use at a time. It is atomic
  // because the worker threads read it.
  static inline std::atomic<MemoryStoreWorkers*> current_{nullptr};
  // Each worker starts with a default matcher, so Thread can dereference the entry even for
  // workers a test gives no store. A larger WorkerCount needs another entry here, or the added
  // pointer stays null.
  std::array<std::unique_ptr<MemoryStoreMatcher>, WorkerCount> matchers_{
      std::make_unique<MemoryStoreMatcher>(), std::make_unique<MemoryStoreMatcher>(),
      std::make_unique<MemoryStoreMatcher>(), std::make_unique<MemoryStoreMatcher>()};
};

// Must build the same string as the loadString that Start installs, since results carry the label
// loaded through it.
WideString LabelOf(int worker) { return Utf8ToWide("label " + std::to_string(StandardWorkerTable()[worker].labelId)); }

class WorkerLoopTest : public ::testing::Test {
 protected:
  // The cancel flag and the find options are global, so a value left by an earlier test would
  // otherwise carry over into this one.
  void SetUp() override {
    SetSearchCancelled(false);
    GlobalFindOptions().searchCase = 0;
  }
  void TearDown() override {
    // Shut down before the option is reset, so that the reset does not reach an engine still at
    // work. After FinalEvents this is a second Shutdown.
    engine.Shutdown();
    GlobalFindOptions().searchCase = 0;
  }

  // Stores, hooks and options have to be in place before this call, because the workers may use
  // them from then on.
  void Start(SearchScope scope) {
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(log);
    setup.workers = workers.Table();
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    // Beeps go to the log, so the stop tests can wait for one as a sign that the coordinator has
    // handled a request.
    setup.beep = [this](UINT type) { log.Add({EventKind::Beep, -1, type}); };
    ASSERT_TRUE(engine.Start(std::move(setup)));
    engine.SetScope(scope);
  }

  // A find, waited for: its completion also tells that every earlier request has
  // been served.
  void FindAndWait(LPCWSTR text) {
    // Counted before the find is posted, or a quick completion could be taken for an old one. For
    // a second find, before is 1 and the wait is for the 2nd completion.
    const int before = Count(log.Events(), EventKind::Dialog, -1, WM_FIND_COMPLETE);
    engine.Find(text);
    ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE, before + 1));
  }

  // A stop, waited for: the second stop only beeps; once it is heard, the first
  // has set the stop.
  bool StopAndWait() {
    engine.Stop();
    engine.Stop();
    return log.WaitFor(EventKind::Beep);
  }

  // The display mutex, taken by the test as another worker posting would hold it.
  UniqueHandle TakeDisplayMutex() {
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, DisplayMutexName));
    EXPECT_TRUE(mutex.Valid());
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0);
    return mutex;
  }

  // Shuts the engine down before copying the log, so no event can follow the copy. Tests also call
  // it before they read a matcher's Calls.
  std::vector<EngineEvent> FinalEvents() {
    engine.Shutdown();
    return log.Events();
  }

  quorix::testing::TempDevice device;
  EventLog log;
  MemoryStoreWorkers workers;
  // Declared last and so destroyed first, while the log and the workers it uses still exist.
  SearchCoordinator engine;
};

TEST_F(WorkerLoopTest, TypingNarrowsTheLevelsAndTheFindPostsTheLastOneInStoreOrder) {
  workers.SetStore(ContactsWorker, Texts({"abc", "xabc", "ab", "abd", "zzabcz"}));
  Start(SearchScopeContacts);
  engine.Prepare(u"a");
  engine.Prepare(u"ab");
  engine.Prepare(u"abc");
  FindAndWait(u"abc");

  const auto events = FinalEvents();
  EXPECT_EQ(ResultTexts(events), (Texts16{u"abc", u"xabc", u"zzabcz"}));
  EXPECT_EQ(ResultLabels(events), Texts16(3, LabelOf(ContactsWorker)));
  // "a" causes no call. All five items contain "ab", so all five are re-tested for "abc", which
  // drops records 3 and 4. The find itself adds no call, because its level is already there.
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(),
            (std::vector<MatcherCall>{ScanCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2),
                                      RecheckCall("abc", 3), RecheckCall("abc", 4), RecheckCall("abc", 5)}));
  // The completion is the last word of the find.
  EXPECT_EQ(events.back().message, WM_FIND_COMPLETE);
}

TEST_F(WorkerLoopTest, AFindEmptiesTheCache) {
  workers.SetStore(ContactsWorker, Texts({"abc", "abcd"}));
  Start(SearchScopeContacts);
  engine.Prepare(u"ab");
  FindAndWait(u"ab");
  engine.Prepare(u"abc");
  FindAndWait(u"abc");

  const auto events = FinalEvents();
  // The log keeps the rows of both finds, two from each. Had the levels of "ab" survived, the
  // second text would show up as re-tests of records 1 and 2 instead of a scan.
  EXPECT_EQ(ResultTexts(events), (Texts16{u"abc", u"abcd", u"abc", u"abcd"}));
  // "abc" is scanned afresh: nothing of the first find's levels was kept.
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(),
            (std::vector<MatcherCall>{ScanFreshCall("ab"), ScanFreshCall("abc")}));
}

TEST_F(WorkerLoopTest, AHitWithoutAResultLeavesOnlyItsOwnRowOut) {
  workers.SetStore(ContactsWorker, Texts({"ab one", "!ab two", "ab three"}));
  Start(SearchScopeContacts);
  FindAndWait(u"ab");
  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"ab one", u"ab three"}));
}

TEST_F(WorkerLoopTest, AFindWithoutHitsPostsOnlyTheCompletion) {
  workers.SetStore(ContactsWorker, Texts({"abc"}));
  Start(SearchScopeContacts);
  engine.Prepare(u"xy");
  engine.Prepare(u"xyz");
  FindAndWait(u"xyz");

  const auto events = FinalEvents();
  // Counts dialog events of every kind, so a result row would raise it above the one completion.
  EXPECT_EQ(Count(events, EventKind::Dialog), 1) << Dump(events);
  // The level after an empty one is scanned empty: nothing re-tested.
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(), (std::vector<MatcherCall>{ScanFreshCall("xy")}));
}

TEST_F(WorkerLoopTest, TheHitsOfEachWorkerArriveAsOneGroup) {
  for (int worker : {ContactsWorker, TasksWorker}) {
    std::vector<WideString> items;
    for (int i = 0; i < 200; ++i) items.push_back(Utf8ToWide("ab " + std::to_string(worker) + "/" + std::to_string(i)));
    workers.SetStore(worker, std::move(items));
  }
  Start(SearchScopeContacts | SearchScopeTasks);
  FindAndWait(u"ab");

  const Texts16 labels = ResultLabels(FinalEvents());
  ASSERT_EQ(labels.size(), 400u);
  int groups = 1;
  // Adds one wherever the label differs from the row before. Two unbroken runs give 2, and a
  // single interleaved row would give at least 3. Which worker comes first is left open.
  for (std::size_t i = 1; i < labels.size(); ++i) groups += labels[i] != labels[i - 1] ? 1 : 0;
  EXPECT_EQ(groups, 2);
}

TEST_F(WorkerLoopTest, AWorkerHoldsTheDisplayMutexWhileItPostsItsHits) {
  workers.SetStore(ContactsWorker, Texts({"ab 1", "ab 2", "ab 3"}));
  Gate postingMayGoOn;
  // Stops the worker at record 2, when the first hit has been handled and two are still to come,
  // so the mutex is tested between hits.
  workers.beforeBuild = [&](CEOID record) {
    if (record != 2) return;
    log.Add({EventKind::Marker, ContactsWorker, 0, u"building the second result"});
    postingMayGoOn.Pass();
  };
  Start(SearchScopeContacts);
  // CreateMutexW with a name opens the mutex if it already exists, so this handle and the worker's
  // refer to the same object whichever comes first. FALSE leaves it unowned here.
  UniqueHandle displayMutex(CreateMutexW(nullptr, FALSE, DisplayMutexName));
  ASSERT_TRUE(displayMutex.Valid());
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Marker, ContactsWorker));
  EXPECT_EQ(WaitForSingleObject(displayMutex.Get(), 0), WAIT_TIMEOUT);

  postingMayGoOn.Open();
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));
  // Given back once the hits are posted.
  ASSERT_EQ(WaitForSingleObject(displayMutex.Get(), 0), WAIT_OBJECT_0);
  // The successful wait made this thread the owner, so it has to release the mutex.
  ReleaseMutex(displayMutex.Get());
  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"ab 1", u"ab 2", u"ab 3"}));
}

// The items "ab 0" to "ab <count - 1>", and the same as the texts of their rows.
std::vector<WideString> NumberedItems(int count) {
  std::vector<WideString> items;
  for (int i = 0; i < count; ++i) items.push_back(Utf8ToWide("ab " + std::to_string(i)));
  return items;
}

// While another worker holds the display mutex (here the test), a worker builds
// every row of its find and posts none of them; once the mutex is free they all
// go, in store order.
TEST_F(WorkerLoopTest, AWorkerBuildsItsRowsWhileAnotherHoldsTheDisplayMutex) {
  constexpr int ItemCount = 150;
  workers.SetStore(ContactsWorker, NumberedItems(ItemCount));
  workers.beforeBuild = [&](CEOID record) {
    if (record == ItemCount) log.Add({EventKind::Marker, ContactsWorker, 0, u"building the last result"});
  };
  Start(SearchScopeContacts);
  UniqueHandle displayMutex = TakeDisplayMutex();
  engine.Find(u"ab");
  EXPECT_TRUE(log.WaitFor(EventKind::Marker, ContactsWorker));
  EXPECT_EQ(Count(log.Events(), EventKind::Dialog), 0) << Dump(log.Events());

  ReleaseMutex(displayMutex.Get());
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));
  EXPECT_EQ(ResultTexts(FinalEvents()), NumberedItems(ItemCount));
}

// A stop while a worker builds its rows ahead of the display mutex ends the
// building at the next hit, and nothing it built becomes a row.
TEST_F(WorkerLoopTest, AStopWhileAWorkerBuildsAheadEndsTheBuildingAndPostsNothing) {
  constexpr int ItemCount = 150;
  constexpr CEOID StopAt = 70;  // past the outlet's first tries of the mutex
  workers.SetStore(ContactsWorker, NumberedItems(ItemCount));
  Gate buildingMayGoOn;
  std::atomic<CEOID> lastBuilt{0};
  workers.beforeBuild = [&](CEOID record) {
    lastBuilt = record;
    if (record != StopAt) return;
    log.Add({EventKind::Marker, ContactsWorker, 0, u"building ahead"});
    buildingMayGoOn.Pass();
  };
  Start(SearchScopeContacts);
  UniqueHandle displayMutex = TakeDisplayMutex();
  engine.Find(u"ab");
  EXPECT_TRUE(log.WaitFor(EventKind::Marker, ContactsWorker));
  EXPECT_TRUE(StopAndWait());
  buildingMayGoOn.Open();
  ReleaseMutex(displayMutex.Get());
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(lastBuilt.load(), StopAt);
  EXPECT_EQ(ResultTexts(events), Texts16{});
  EXPECT_EQ(Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), 1) << Dump(events);
}

// What the levels keep of their records for later keystrokes is of no use to a
// find, which drops them after its posts: it goes before the rows are built.
TEST_F(WorkerLoopTest, AFindLetsTheLevelsDigestsGoBeforeItsHitsArePosted) {
  workers.SetStore(ContactsWorker, Texts({"ab 1", "ab 2", "b 3"}));
  workers.Matcher(ContactsWorker).keepsDigests = true;
  std::atomic<int> built{0}, levelsWithDigests{0};
  workers.whileBuilding = [&](const WorkerContext& context) {
    ++built;
    for (const SearchLevel& level : context.slot->cache) levelsWithDigests += level.digests != nullptr;
  };
  Start(SearchScopeContacts);
  engine.Prepare(u"a");
  engine.Prepare(u"ab");
  FindAndWait(u"ab");

  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"ab 1", u"ab 2"}));
  EXPECT_EQ(built.load(), 2);
  EXPECT_EQ(levelsWithDigests.load(), 0);
}

struct CaseRule {
  const char* name;
  DWORD searchCase;
  std::vector<MatcherCall> calls;
  Texts16 results;
};

void PrintTo(const CaseRule& rule, std::ostream* out) { *out << rule.name; }

class WorkerCaseTest : public WorkerLoopTest, public ::testing::WithParamInterface<CaseRule> {};

TEST_P(WorkerCaseTest, TheLevelsFollowMatchCase) {
  const CaseRule& rule = GetParam();
  GlobalFindOptions().searchCase = rule.searchCase;
  // With case on, only "abd" matches "ab" and only "xABC" matches "ABC". Re-testing the hits of
  // "ab" would therefore miss the one right row.
  workers.SetStore(ContactsWorker, Texts({"Abc", "xABC", "abd"}));
  Start(SearchScopeContacts);
  engine.Prepare(u"ab");
  engine.Prepare(u"ABC");
  FindAndWait(u"ABC");

  EXPECT_EQ(ResultTexts(FinalEvents()), rule.results);
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(), rule.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerCaseTest,
    ::testing::Values(
        // Folded, "ABC" extends "ab": the hits of "ab" are re-tested.
        CaseRule{"CaseOff", 0,
                 {ScanFreshCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2), RecheckCall("abc", 3)},
                 {u"Abc", u"xABC"}},
        // As typed, "ABC" does not extend "ab": the store is scanned again.
        CaseRule{"CaseOn", 1, {ScanFreshCall("ab"), ScanFreshCall("ABC")}, {u"xABC"}}),
    [](const ::testing::TestParamInfo<CaseRule>& info) { return std::string(info.param.name); });

TEST_F(WorkerLoopTest, TextsThatDifferOnlyInCaseAreOneLevelWhenCaseIsOff) {
  workers.SetStore(ContactsWorker, Texts({"Abc", "ABD"}));
  Start(SearchScopeContacts);
  engine.Prepare(u"Ab");
  engine.Prepare(u"AB");
  FindAndWait(u"ab");

  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"Abc", u"ABD"}));
  // "Ab", "AB" and "ab" all fold to "ab", so the second text and the find reuse the level of the
  // first, without even a re-test.
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(), (std::vector<MatcherCall>{ScanFreshCall("ab")}));
}

TEST_F(WorkerLoopTest, AStopDuringAScanEndsItAtTheNextItemAndPostsNothing) {
  workers.SetStore(ContactsWorker, Texts({"ab 1", "ab 2", "ab 3", "ab 4", "ab 5"}));
  Gate scanMayGoOn;
  workers.Matcher(ContactsWorker).beforeItem = [&](std::size_t item) {
    if (item != 2) return;
    log.Add({EventKind::Marker, ContactsWorker, 0, u"scan at item 2"});
    scanMayGoOn.Pass();
  };
  Start(SearchScopeContacts);
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Marker, ContactsWorker));
  ASSERT_TRUE(StopAndWait());
  scanMayGoOn.Open();
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ResultTexts(events), Texts16{});
  EXPECT_EQ(Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), 1) << Dump(events);
}

TEST_F(WorkerLoopTest, AStopWhileHitsArePostedEndsBeforeTheNextHit) {
  workers.SetStore(ContactsWorker, Texts({"ab 1", "ab 2", "ab 3", "ab 4"}));
  Gate postingMayGoOn;
  workers.beforeBuild = [&](CEOID record) {
    if (record != 2) return;
    log.Add({EventKind::Marker, ContactsWorker, 0, u"building the second result"});
    postingMayGoOn.Pass();
  };
  Start(SearchScopeContacts);
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Marker, ContactsWorker));
  ASSERT_TRUE(StopAndWait());
  postingMayGoOn.Open();
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  // The result being built when the stop came still goes; no later one does.
  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"ab 1", u"ab 2"}));
}

TEST_F(WorkerLoopTest, AWorkerLeftOutOfTheScopeForgetsItsLevels) {
  workers.SetStore(ContactsWorker, Texts({"abcd"}));
  workers.SetStore(TasksWorker, Texts({"abcd"}));
  Start(SearchScopeContacts | SearchScopeTasks);
  engine.Prepare(u"ab");
  // Tasks misses the text "abc" and is back in scope only for the find, which asks for a text
  // neither worker has prepared.
  engine.SetScope(SearchScopeContacts);
  engine.Prepare(u"abc");
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  FindAndWait(u"abcd");

  EXPECT_EQ(ResultTexts(FinalEvents()), (Texts16{u"abcd", u"abcd"}));
  // Contacts goes from "ab" to "abc" to "abcd" with one re-test a step. Tasks could have re-tested
  // its hit for "ab", but scans "abcd" afresh because that level is gone.
  EXPECT_EQ(workers.Matcher(ContactsWorker).Calls(),
            (std::vector<MatcherCall>{ScanFreshCall("ab"), RecheckCall("abc", 1), RecheckCall("abcd", 1)}));
  EXPECT_EQ(workers.Matcher(TasksWorker).Calls(),
            (std::vector<MatcherCall>{ScanFreshCall("ab"), ScanFreshCall("abcd")}));
}

}  // namespace
}  // namespace engine_test
