// The coordinator's protocol with steerable workers: when requests go out, when
// they wait, when they are dropped, and when the dialog hears that a find or a
// stop is over. Every worker checks, as it answers, that no other request was
// queued behind the one it served (one request in flight per worker).
#include <gtest/gtest.h>

#include <string>

#include "controlled_workers.h"
#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "temp_device.h"

namespace engine_test {
namespace {

using Texts16 = std::vector<WideString>;

class CoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSearchCancelled(false); }

  void TearDown() override {
    engine.Shutdown();
    for (const EngineEvent& event : log.Events()) {
      EXPECT_FALSE(event.kind == EventKind::Replied && event.pendingBehind)
          << "a second request reached a worker before its answer: " << Describe(event);
    }
  }

  bool StartEngine() {
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(log);
    setup.workers = workers.Table();
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    setup.beep = [this](UINT type) { log.Add({EventKind::Beep, -1, type}); };
    return engine.Start(std::move(setup));
  }

  // Workers start in index order, each once the one before it is ready.
  void StartAndWaitUntilReady() {
    ASSERT_TRUE(StartEngine());
    ASSERT_TRUE(log.WaitFor(EventKind::Ready, TasksWorker));
  }

  // The log once the engine has ended: nothing can be added any more.
  std::vector<EngineEvent> FinalEvents() {
    engine.Shutdown();
    return log.Events();
  }

  quorix::testing::TempDevice device;
  EventLog log;
  ControlledWorkers workers{log};
  SearchCoordinator engine;
};

int Completions(const std::vector<EngineEvent>& events) {
  return Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE);
}

TEST_F(CoordinatorTest, FindRightAfterStartWaitsUntilEveryWorkerIsReady) {
  for (int worker = 0; worker < WorkerCount; ++worker) workers.HoldSetUp(worker);
  ASSERT_TRUE(StartEngine());
  engine.Find(u"abc");

  for (int worker = 0; worker < WorkerCount; ++worker) {
    ASSERT_TRUE(log.WaitFor(EventKind::SetUp, worker));
    const auto events = log.Events();
    EXPECT_EQ(Count(events, EventKind::Received), 0) << Dump(events);
    if (worker + 1 < WorkerCount) {
      EXPECT_EQ(Count(events, EventKind::SetUp, worker + 1), 0) << Dump(events);
    }
    workers.ReleaseSetUp(worker);
  }
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  const int lastReady = IndexOf(events, EventKind::Ready, TasksWorker);
  for (int worker = 0; worker < WorkerCount; ++worker) {
    EXPECT_EQ(ReceivedTexts(events, worker, WM_WORKER_FIND), Texts16{u"abc"});
    EXPECT_GT(IndexOf(events, EventKind::Received, worker), lastReady);
  }
  EXPECT_EQ(Count(events, EventKind::Received), WorkerCount);
  EXPECT_EQ(Completions(events), 1) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Dialog), 1) << Dump(events);
}

TEST_F(CoordinatorTest, AScopeOfOneKindReachesOnlyThatWorker) {
  StartAndWaitUntilReady();
  engine.Prepare(u"a");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, -1, WM_WORKER_PREPARE, WorkerCount));

  engine.SetScope(SearchScopeContacts);
  engine.Prepare(u"ab");
  engine.Prepare(u"abc");
  engine.Find(u"abc");
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), (Texts16{u"a", u"ab", u"abc"}));
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_FIND), Texts16{u"abc"});
  EXPECT_EQ(Count(events, EventKind::Reset, ContactsWorker), 0);
  for (int worker : {NotesWorker, AppointmentsWorker, TasksWorker}) {
    SCOPED_TRACE("worker " + std::to_string(worker));
    EXPECT_EQ(ReceivedTexts(events, worker, WM_WORKER_PREPARE), Texts16{u"a"});
    EXPECT_EQ(ReceivedTexts(events, worker, WM_WORKER_FIND), Texts16{});
    // Reset once, at the first prepare that left it out; its queue was empty afterwards.
    EXPECT_EQ(Count(events, EventKind::Reset, worker), 1);
  }
  EXPECT_EQ(Completions(events), 1) << Dump(events);
}

TEST_F(CoordinatorTest, AFindOverNoKindIsCompleteAtOnce) {
  StartAndWaitUntilReady();
  engine.SetScope(0);
  engine.Find(u"abc");
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(Count(events, EventKind::Received), 0);
  EXPECT_EQ(Completions(events), 1);
}

TEST_F(CoordinatorTest, AStopWithNothingInFlightIsCompleteAtOnce) {
  StartAndWaitUntilReady();
  engine.Stop();
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(Count(events, EventKind::Received), 0);
  EXPECT_EQ(Count(events, EventKind::Beep), 0);
  EXPECT_EQ(Completions(events), 1);
}

TEST_F(CoordinatorTest, AStopWhileTwoWorkersAreBusyIsCompleteAtTheSecondAnswer) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeAppointments | SearchScopeContacts);
  workers.HoldRequests(AppointmentsWorker, true);
  workers.HoldRequests(ContactsWorker, true);
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, AppointmentsWorker));
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));

  engine.Stop();
  workers.Release(AppointmentsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Reset, AppointmentsWorker));
  // A second stop only beeps; once it is heard, the first answer has been handled.
  engine.Stop();
  ASSERT_TRUE(log.WaitFor(EventKind::Beep));
  EXPECT_EQ(Completions(log.Events()), 0) << Dump(log.Events());

  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));
  ASSERT_TRUE(log.WaitFor(EventKind::Reset, ContactsWorker));

  const auto events = FinalEvents();
  EXPECT_EQ(Completions(events), 1) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Reset), 2) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Received), 2) << Dump(events);
}

TEST_F(CoordinatorTest, ASecondStopOnlyBeepsUntilTheNextRequest) {
  StartAndWaitUntilReady();
  engine.Stop();
  engine.Stop();
  ASSERT_TRUE(log.WaitFor(EventKind::Beep));
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  // A prepare lifts the stop: the next stop completes again instead of beeping.
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, -1, WM_WORKER_PREPARE, WorkerCount));
  engine.Stop();
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE, 2));

  const auto events = FinalEvents();
  EXPECT_EQ(Count(events, EventKind::Beep), 1);
  EXPECT_EQ(Count(events, EventKind::Beep, -1, MB_ICONEXCLAMATION), 1);
  EXPECT_EQ(Completions(events), 2) << Dump(events);
}

TEST_F(CoordinatorTest, PreparesTypedWhileOneIsInFlightWaitAndGoOutInOrder) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  workers.HoldRequests(ContactsWorker, true);
  engine.Prepare(u"a");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));
  engine.Prepare(u"ab");
  engine.Prepare(u"abc");
  // The tasks worker answers freely: once it has the third text, the coordinator
  // has handled all three prepares for the contacts worker as well.
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_PREPARE, 3));

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, ContactsWorker, WM_WORKER_PREPARE, 3));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), (Texts16{u"a", u"ab", u"abc"}));
  EXPECT_EQ(ReceivedTexts(events, TasksWorker, WM_WORKER_PREPARE), (Texts16{u"a", u"ab", u"abc"}));
  // Prepare answers never complete anything.
  EXPECT_EQ(Count(events, EventKind::Dialog), 0) << Dump(events);
}

TEST_F(CoordinatorTest, AFindWhileAPrepareIsInFlightGoesOutAtItsAnswer) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  workers.HoldRequests(ContactsWorker, true);
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));
  engine.Find(u"abc");
  // Once the free tasks worker has the find, the coordinator has handled it for
  // the contacts worker as well; the find is not over while one worker owes it.
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_FIND));

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), Texts16{u"ab"});
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_FIND), Texts16{u"abc"});
  EXPECT_LT(IndexOf(events, EventKind::Received, ContactsWorker, WM_WORKER_PREPARE),
            IndexOf(events, EventKind::Received, ContactsWorker, WM_WORKER_FIND));
  EXPECT_EQ(Completions(events), 1) << Dump(events);
}

TEST_F(CoordinatorTest, TypingDuringAFindIsDroppedWhenTheFindIsAnswered) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts);
  workers.HoldRequests(ContactsWorker, true);
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));
  engine.Prepare(u"abc");
  engine.Prepare(u"abcd");

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_FIND), Texts16{u"ab"});
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), Texts16{});
  EXPECT_EQ(Completions(events), 1) << Dump(events);
}

// A worker that has answered its find takes the texts typed meanwhile; the find
// is still over when the last selected worker answers it.
TEST_F(CoordinatorTest, AFindEndsWithItsLastAnswerEvenWhenAnotherWorkerTookNewTexts) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  workers.HoldRequests(ContactsWorker, true);
  workers.HoldRequests(TasksWorker, true);
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));
  ASSERT_TRUE(log.WaitFor(EventKind::Received, TasksWorker));
  workers.HoldRequests(TasksWorker, false);
  workers.Release(TasksWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_FIND));

  engine.Prepare(u"abc");
  engine.Prepare(u"abcd");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_PREPARE, 2));
  EXPECT_EQ(Completions(log.Events()), 0) << Dump(log.Events());

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, TasksWorker, WM_WORKER_PREPARE), (Texts16{u"abc", u"abcd"}));
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), Texts16{});
  EXPECT_EQ(Completions(events), 1) << Dump(events);
}

// The request a worker is serving stays the coordinator's until the answer, even
// when the worker leaves the scope meanwhile; what is typed after it comes back
// waits for that answer.
TEST_F(CoordinatorTest, AWorkerLeftOutWhileBusyKeepsItsTextAndGetsOneRequestAtATime) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  workers.HoldRequests(ContactsWorker, true);
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));

  engine.SetScope(SearchScopeTasks);
  engine.Prepare(u"abc");
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  engine.Prepare(u"abcd");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_PREPARE, 3));

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, ContactsWorker, WM_WORKER_PREPARE, 2));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), (Texts16{u"ab", u"abcd"}));
  EXPECT_EQ(Count(events, EventKind::Reset, ContactsWorker), 1);
  // It forgot its levels after "ab" and before "abcd".
  const int reset = IndexOf(events, EventKind::Reset, ContactsWorker);
  EXPECT_LT(IndexOf(events, EventKind::Received, ContactsWorker), reset);
  EXPECT_LT(reset, IndexOfReceived(events, ContactsWorker, u"abcd"));
}

// The answer to a find a worker was serving when it left the scope releases
// that request only: a find queued for it since must still go out, and the
// dialog hears of completion once that find is answered.
TEST_F(CoordinatorTest, TheAnswerToAFindLeftBehindKeepsTheFindQueuedSince) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts);
  workers.HoldRequests(ContactsWorker, true);
  engine.Find(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));

  // The contacts worker leaves the scope while it works on "ab", and comes back
  // for a new find that has to wait for that answer.
  engine.SetScope(SearchScopeTasks);
  engine.Prepare(u"abc");
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  engine.Find(u"abcd");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_FIND));

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));

  const auto events = FinalEvents();
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_FIND), (Texts16{u"ab", u"abcd"})) << Dump(events);
  EXPECT_EQ(Completions(events), 1) << Dump(events);
  // Complete only once the new find was taken up (a worker logs its answer only
  // after posting it, so the completion may be logged before that answer).
  const int takenUp = IndexOfReceived(events, ContactsWorker, u"abcd");
  EXPECT_GE(takenUp, 0) << Dump(events);
  EXPECT_GT(IndexOf(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), takenUp) << Dump(events);
}

// Closing the program must not wait for a long scan or for the walk over the
// notes at start-up: Shutdown sets SearchCancelled, and a request still on its
// way to the coordinator does not lift it again.
TEST_F(CoordinatorTest, ShutdownEndsALongScanOrTheStartUpWalkAtOnce) {
  struct Case {
    const char* what;
    bool duringStartUp;
    bool typedBehind;
  };
  const Case cases[] = {
      {"a find scanning", false, false},
      {"a find scanning with texts typed behind it", false, true},
      {"the notes walk at start-up", true, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    EventLog caseLog;
    ControlledWorkers caseWorkers(caseLog);
    SearchCoordinator caseEngine;
    if (each.duringStartUp) caseWorkers.WalkUntilCancelled(NotesWorker);
    caseWorkers.ScanUntilCancelled(ContactsWorker);
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(caseLog);
    setup.workers = caseWorkers.Table();
    ASSERT_TRUE(caseEngine.Start(std::move(setup)));
    if (each.duringStartUp) {
      ASSERT_TRUE(caseLog.WaitFor(EventKind::SetUp, NotesWorker));
    } else {
      ASSERT_TRUE(caseLog.WaitFor(EventKind::Ready, TasksWorker));
      caseEngine.SetScope(SearchScopeContacts);
      caseEngine.Find(u"ab");
      ASSERT_TRUE(caseLog.WaitFor(EventKind::Received, ContactsWorker));
      if (each.typedBehind) {
        caseEngine.Prepare(u"abc");
        caseEngine.Find(u"abc");
      }
    }
    caseEngine.Shutdown();

    const auto events = caseLog.Events();
    const int scanner = each.duringStartUp ? NotesWorker : ContactsWorker;
    EXPECT_EQ(Count(events, EventKind::Marker, scanner), 1) << Dump(events);
    const int marker = IndexOf(events, EventKind::Marker, scanner);
    ASSERT_GE(marker, 0);
    EXPECT_EQ(events[marker].text, u"cancelled") << Dump(events);
    // No worker was started after the walk was cut short, and nothing more was served.
    if (each.duringStartUp) {
      EXPECT_EQ(Count(events, EventKind::SetUp, AppointmentsWorker), 0) << Dump(events);
    } else {
      EXPECT_EQ(Count(events, EventKind::Received), 1) << Dump(events);
    }
    // Answers that come in while the program closes tell the dialog nothing.
    EXPECT_EQ(Count(events, EventKind::Dialog), 0) << Dump(events);
    // The next engine starts without a stop.
    EXPECT_FALSE(IsSearchCancelled());
  }
}

// Changed options make every worker forget its levels once it has answered what
// it serves; what waits for it is kept and follows the reset.
TEST_F(CoordinatorTest, ResettingLevelsReachesEveryWorkerAfterItsCurrentRequest) {
  StartAndWaitUntilReady();
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);
  workers.HoldRequests(ContactsWorker, true);
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Received, ContactsWorker));
  engine.ResetLevels();
  engine.Prepare(u"abc");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, TasksWorker, WM_WORKER_PREPARE, 2));
  ASSERT_TRUE(log.WaitFor(EventKind::Reset, -1, 0, 3));  // the three workers that are free

  workers.HoldRequests(ContactsWorker, false);
  workers.Release(ContactsWorker);
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, ContactsWorker, WM_WORKER_PREPARE, 2));

  const auto events = FinalEvents();
  for (int worker = 0; worker < WorkerCount; ++worker)
    EXPECT_EQ(Count(events, EventKind::Reset, worker), 1) << worker << Dump(events);
  EXPECT_EQ(ReceivedTexts(events, ContactsWorker, WM_WORKER_PREPARE), (Texts16{u"ab", u"abc"}));
  const int reset = IndexOf(events, EventKind::Reset, ContactsWorker);
  EXPECT_GT(reset, IndexOf(events, EventKind::Received, ContactsWorker));
  EXPECT_LT(reset, IndexOfReceived(events, ContactsWorker, u"abc")) << Dump(events);
  EXPECT_EQ(Count(events, EventKind::Dialog), 0) << Dump(events);
}

TEST_F(CoordinatorTest, EmptyTextsAreNotSent) {
  StartAndWaitUntilReady();
  engine.Prepare(u"");
  engine.Find(u"");
  engine.Prepare(nullptr);
  engine.Find(nullptr);
  engine.Prepare(u"ab");
  ASSERT_TRUE(log.WaitFor(EventKind::Replied, -1, WM_WORKER_PREPARE, WorkerCount));

  const auto events = FinalEvents();
  for (int worker = 0; worker < WorkerCount; ++worker)
    EXPECT_EQ(ReceivedTexts(events, worker, WM_WORKER_PREPARE), Texts16{u"ab"});
  EXPECT_EQ(Count(events, EventKind::Received), WorkerCount);
  EXPECT_EQ(Count(events, EventKind::Dialog), 0) << Dump(events);
}

TEST_F(CoordinatorTest, AWorkerThatFailsToStartEndsTheEngine) {
  workers.FailStart(ContactsWorker);
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_START_FAILED));
  // The workers that did start are stopped, the last one first.
  ASSERT_TRUE(log.WaitFor(EventKind::Quit, NotesWorker));

  const auto events = FinalEvents();
  EXPECT_EQ(Count(events, EventKind::Ready, NotesWorker), 1);
  EXPECT_EQ(Count(events, EventKind::Ready, AppointmentsWorker), 1);
  EXPECT_EQ(Count(events, EventKind::SetUp, ContactsWorker), 1);
  EXPECT_EQ(Count(events, EventKind::Ready, ContactsWorker), 0);
  EXPECT_EQ(Count(events, EventKind::SetUp, TasksWorker), 0);
  EXPECT_LT(IndexOf(events, EventKind::Quit, AppointmentsWorker), IndexOf(events, EventKind::Quit, NotesWorker));
  EXPECT_EQ(Count(events, EventKind::Dialog), 1) << Dump(events);

  // The engine is gone: later calls reach nothing.
  engine.Prepare(u"ab");
  engine.Find(u"ab");
  engine.Stop();
  EXPECT_EQ(log.Events().size(), events.size());
}

}  // namespace
}  // namespace engine_test
