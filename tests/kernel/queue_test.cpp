// Per-thread message queues: who has one, order across threads, peeking with
// ranges and without removing, quitting, and the hooks the windows area uses.
#include <atomic>
#include <vector>

#include "kernel/thread_queue.h"
#include "kernel_test_support.h"

namespace {

using quorix::testing::kGuardMs;
using quorix::testing::ScopedHandle;
using quorix::testing::StartThread;

// Starts every test with an empty queue on the test thread.
void DrainOwnQueue() {
  MSG msg;
  // The first call also gives the test thread its queue, without which posts to it would be
  // refused.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Waits for the end first; if the query fails, the code stays STILL_ACTIVE and does not look like
// a result of 0.
DWORD ExitCodeAfterEnd(HANDLE thread) {
  EXPECT_EQ(WaitForSingleObject(thread, kGuardMs), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  GetExitCodeThread(thread, &code);
  return code;
}

TEST(KernelQueues, AThreadHasAQueueOnlyOnceItAskedForMessages) {
  ScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle hasQueue(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The lambda copies plain handles, as a ScopedHandle can only be moved. The events stay open in
  // the test, which waits for the thread before it returns.
  HANDLE goEvent = go.get(), hasQueueEvent = hasQueue.get();
  auto thread = StartThread([=]() -> DWORD {
    // Holds the thread back until the test has seen a post fail for want of a queue.
    WaitForSingleObject(goEvent, kGuardMs);
    MSG msg;
    // Asking is enough to create the queue, even though there is nothing to find. The event is set
    // only afterwards, so the test's next post cannot come too early.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(hasQueueEvent);
    if (GetMessageW(&msg, nullptr, 0, 0) != TRUE) return 0;
    return static_cast<DWORD>(msg.wParam);
  });
  ASSERT_TRUE(thread.handle);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(PostThreadMessageW(thread.id, WM_USER, 1, 0)) << "no queue yet";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  EXPECT_FALSE(PostThreadMessageW(0, WM_USER, 1, 0)) << "no thread";

  SetEvent(goEvent);
  ASSERT_EQ(WaitForSingleObject(hasQueueEvent, kGuardMs), WAIT_OBJECT_0);
  // The 77 travels as wParam into the thread's exit code, which proves that the message arrived; a
  // failed GetMessageW would give 0.
  EXPECT_TRUE(PostThreadMessageW(thread.id, WM_USER, 77, 0));
  EXPECT_EQ(ExitCodeAfterEnd(thread.handle.get()), 77u);
  EXPECT_FALSE(PostThreadMessageW(thread.id, WM_USER, 1, 0)) << "the queue ended with its thread";
}

TEST(KernelQueues, MessagesPostedFromOtherThreadsArriveInTheOrderEachPostedThem) {
  DrainOwnQueue();
  const DWORD self = GetCurrentThreadId();
  constexpr WPARAM kPerProducer = 2000;
  constexpr UINT kFirstProducer = WM_USER + 10;
  std::vector<quorix::testing::StartedThread> producers;
  for (UINT producer = 0; producer < 2; ++producer) {
    producers.push_back(StartThread([self, producer]() -> DWORD {
      for (WPARAM i = 0; i < kPerProducer; ++i) {
        if (!PostThreadMessageW(self, kFirstProducer + producer, i, 0)) return 1;
      }
      return 0;
    }));
  }
  // The next number expected from each producer. Only the order within one producer is fixed; how
  // the two mix is left open.
  WPARAM next[2] = {0, 0};
  MSG msg;
  while (next[0] < kPerProducer || next[1] < kPerProducer) {
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    // The subtraction is unsigned, so a message below kFirstProducer becomes a huge number and
    // stops at the check before it can index next.
    const UINT producer = msg.message - kFirstProducer;
    ASSERT_LT(producer, 2u);
    ASSERT_EQ(msg.wParam, next[producer]) << "producer " << producer;
    ++next[producer];
  }
  // A producer ends with 1 if any of its posts was refused.
  for (auto& producer : producers) EXPECT_EQ(ExitCodeAfterEnd(producer.handle.get()), 0u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(KernelQueues, PeekFindsTheOldestMessageInItsRangeAndRemovesOnlyWhenAsked) {
  DrainOwnQueue();
  const DWORD self = GetCurrentThreadId();
  // The oldest message deliberately has the highest number, so a look that picked the lowest
  // number would be noticed. wParam repeats the number to show that both fields belong together.
  for (UINT message : {WM_USER + 5, WM_USER + 1, WM_USER + 3}) ASSERT_TRUE(PostThreadMessageW(self, message, message, 0));

  struct PeekCase {
    UINT min, max, flags;
    BOOL found;
    UINT message;
  };
  // The steps share one queue, so their order matters. The range 1 to 3 gives 1, posted before 3;
  // after 3 is removed, the open range gives 5 and then 1, in posting order.
  const PeekCase steps[] = {
      {WM_USER + 1, WM_USER + 3, PM_NOREMOVE, TRUE, WM_USER + 1},
      {WM_USER + 1, WM_USER + 3, PM_NOREMOVE, TRUE, WM_USER + 1},  // still there
      {WM_USER + 6, WM_USER + 9, PM_REMOVE, FALSE, 0},
      {WM_USER + 2, WM_USER + 4, PM_REMOVE, TRUE, WM_USER + 3},
      {WM_USER + 2, WM_USER + 4, PM_REMOVE, FALSE, 0},  // removed
      {0, 0, PM_NOREMOVE, TRUE, WM_USER + 5},           // 0, 0: every message, oldest first
      {0, 0, PM_REMOVE, TRUE, WM_USER + 5},
      {0, 0, PM_REMOVE, TRUE, WM_USER + 1},
      {0, 0, PM_REMOVE, FALSE, 0},
  };
  int step = 0;
  for (const auto& s : steps) {
    MSG msg{};
    EXPECT_EQ(PeekMessageW(&msg, nullptr, s.min, s.max, s.flags), s.found) << "step " << step;
    if (s.found) {
      EXPECT_EQ(msg.message, s.message) << "step " << step;
      EXPECT_EQ(msg.wParam, s.message) << "step " << step;
      EXPECT_EQ(msg.hwnd, nullptr);
    }
    ++step;
  }
}

// A look takes every message posted so far at once; what a filtered look left
// behind keeps its place before whatever is posted after it, from this thread
// or from another.
TEST(KernelQueues, MessagesALookLeftBehindStayBeforeLaterPosts) {
  DrainOwnQueue();
  const DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 2, 2, 0));
  MSG msg{};
  // Reaches past message 1, which stays behind as the oldest.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  auto poster = StartThread([self]() -> DWORD {
    for (WPARAM i = 3; i <= 5; ++i) PostThreadMessageW(self, WM_USER + 1, i, 0);
    return 0;
  });
  // The poster must have finished before 6 is posted, or the order 1, 3, 4, 5, 6 would not be
  // certain.
  ASSERT_EQ(ExitCodeAfterEnd(poster.handle.get()), 0u);
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 1, 6, 0));
  for (WPARAM expected = 1; expected <= 6; ++expected) {
    if (expected == 2) continue;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, expected);
  }
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// Posts and filtered looks interleaved, as a window's thread sees them while
// workers post: a look served from what earlier looks took, one that must
// reach past it to newer posts in its range, and one that finds nothing; the
// order of what stays is kept through all of them.
TEST(KernelQueues, LooksInterleavedWithPostsKeepTheOrderOfWhatTheyLeave) {
  DrainOwnQueue();
  const DWORD self = GetCurrentThreadId();
  struct Step {
    const char* what;
    UINT post;  // a message to post (wParam: its number), or 0 to peek
    WPARAM number;
    UINT min, max, flags;
    BOOL found;
    WPARAM foundNumber;
  };
  constexpr UINT kA = WM_USER + 1, kB = WM_USER + 2, kC = WM_USER + 3;
  // Follow the queue through the table: a1, b2, c3, b4 lose 2 and 4 to the looks for b, leaving
  // a1, c3. With a5 added, the open look takes a1; b7 is then taken from behind c3, a5, and c6
  // joins after them, so the rest comes out as 3, 5, 6.
  const Step steps[] = {
      {"post a1", kA, 1, 0, 0, 0, FALSE, 0},
      {"post b2", kB, 2, 0, 0, 0, FALSE, 0},
      {"nothing in range", 0, 0, kC, kC, PM_REMOVE, FALSE, 0},
      {"post c3", kC, 3, 0, 0, 0, FALSE, 0},
      {"c reached past a and b", 0, 0, kC, kC, PM_NOREMOVE, TRUE, 3},
      {"post b4", kB, 4, 0, 0, 0, FALSE, 0},
      {"oldest b among the taken", 0, 0, kB, kB, PM_REMOVE, TRUE, 2},
      {"then the newer one", 0, 0, kB, kB, PM_REMOVE, TRUE, 4},
      {"post a5", kA, 5, 0, 0, 0, FALSE, 0},
      {"every message: a1 first", 0, 0, 0, 0, PM_REMOVE, TRUE, 1},
      {"post b7", kB, 7, 0, 0, 0, FALSE, 0},
      {"b7 reached past c3 and a5", 0, 0, kB, kB, PM_REMOVE, TRUE, 7},
      {"then c3, peeked but left", 0, 0, 0, 0, PM_REMOVE, TRUE, 3},
      {"post c6", kC, 6, 0, 0, 0, FALSE, 0},
      {"a5 before the later c6", 0, 0, 0, 0, PM_REMOVE, TRUE, 5},
      {"c6", 0, 0, 0, 0, PM_REMOVE, TRUE, 6},
      {"empty", 0, 0, 0, 0, PM_REMOVE, FALSE, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.post) {
      // From another thread, as a worker posts.
      const UINT message = step.post;
      const WPARAM number = step.number;
      auto poster = StartThread([=]() -> DWORD { return PostThreadMessageW(self, message, number, 0) ? 0 : 1; });
      // Waiting for each poster keeps the posts in the table's order although every one comes from
      // a new thread.
      ASSERT_EQ(ExitCodeAfterEnd(poster.handle.get()), 0u);
      continue;
    }
    MSG msg{};
    ASSERT_EQ(PeekMessageW(&msg, nullptr, step.min, step.max, step.flags), step.found);
    if (step.found) {
      EXPECT_EQ(msg.wParam, step.foundNumber);
    }
  }
}

TEST(KernelQueues, QuitEndsTheLoopAfterWhatWasPostedBeforeAndPassesEveryFilter) {
  DrainOwnQueue();
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 0));
  PostQuitMessage(6);
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER);
  // WM_QUIT lies outside this range and is still returned; PM_NOREMOVE leaves it for the
  // GetMessageW below.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 100, WM_USER + 200, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  // FALSE stands for the quit message alone; an error is -1, as the null message pointer below
  // shows.
  EXPECT_EQ(GetMessageW(&msg, nullptr, WM_USER + 100, WM_USER + 200), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 6u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "taken";
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
}

TEST(KernelQueues, GetMessageWaitsForAPostFromAnotherThread) {
  DrainOwnQueue();
  const DWORD self = GetCurrentThreadId();
  // The post may come before or during the wait, and both must deliver it. The queue exists
  // already, thanks to DrainOwnQueue, so the post is not refused for lack of one.
  auto poster = StartThread([self]() -> DWORD { return PostThreadMessageW(self, WM_USER + 7, 3, 4) ? 0 : 1; });
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 7);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.lParam, 4);
  EXPECT_EQ(ExitCodeAfterEnd(poster.handle.get()), 0u);
}

// ---- the windows area's side of the queues --------------------------------

HWND const kParent = reinterpret_cast<HWND>(0x1100);
// Invented values with no window behind them; what is whose child is decided by ChildOfParent
// alone.
HWND const kChild = reinterpret_cast<HWND>(0x1200);
HWND const kOther = reinterpret_cast<HWND>(0x1300);
HWND const kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// Answers only for the child. A message to kParent itself gets false here, yet the filter test
// expects it to pass, so an exact match must not depend on the hook.
bool ChildOfParent(HWND filter, HWND target) { return filter == kParent && target == kChild; }

// Restores the process-wide hooks whatever a test does.
struct HooksReset {
  // Runs also when an ASSERT leaves the test early; a source left in place would feed its messages
  // to later tests.
  ~HooksReset() {
    quorix::kernel::SetWindowFilter(nullptr);
    quorix::kernel::SetMessageSource(nullptr);
  }
};

void PostWindowMessage(HWND hwnd, UINT message) {
  // The time is passed as 0, so a nonzero time on the received message shows that posting stamped
  // it. A failing ASSERT leaves only this helper, not the calling test.
  ASSERT_TRUE(quorix::kernel::PostToThreadQueue(GetCurrentThreadId(), MSG{hwnd, message, 0, 0, 0, POINT{0, 0}}));
}

TEST(KernelWindowQueues, WindowFiltersPickTheWindowItsDescendantsOrThreadMessages) {
  HooksReset reset;
  DrainOwnQueue();
  quorix::kernel::SetWindowFilter(&ChildOfParent);
  PostWindowMessage(kOther, WM_USER + 1);
  PostWindowMessage(kChild, WM_USER + 2);
  PostWindowMessage(nullptr, WM_USER + 3);
  PostWindowMessage(kParent, WM_USER + 4);

  struct FilterCase {
    HWND filter;
    UINT message;
  };
  // Posted as 1, 2, 3, 4 but taken as 2, 4, 3, 1: the parent's filter has to skip the older
  // message of kOther, which is left for the last, unfiltered look.
  const FilterCase steps[] = {
      {kParent, WM_USER + 2},      // the child passes through the hook
      {kParent, WM_USER + 4},
      {kThreadOnly, WM_USER + 3},  // -1: thread messages only
      {nullptr, WM_USER + 1},      // null: anything
  };
  for (const auto& s : steps) {
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, s.filter, 0, 0, PM_REMOVE)) << s.message;
    EXPECT_EQ(msg.message, s.message);
    EXPECT_NE(msg.time, 0u) << "stamped when posted";
  }
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// The source runs on whichever thread asks for messages, while the test sets these values from its
// own, hence the atomics. A due tick of 0 means no timer.
std::atomic<DWORD> g_timerDue{0};
std::atomic<bool> g_inputReady{false};

// A source like the windows area's: input when it is ready, a timer when due.
bool TestSource(MSG* msg, HWND, UINT, UINT, UINT removeFlags, DWORD* nextTick) {
  if (g_inputReady.load()) {
    // Input is used up only by a removing look; a mere peek finds it again.
    if (removeFlags & PM_REMOVE) g_inputReady = false;
    *msg = MSG{kParent, WM_USER + 20, 0, 0, GetTickCount(), POINT{0, 0}};
    return true;
  }
  const DWORD due = g_timerDue.load();
  // The signed difference tells past from future even across a wrap of the tick count: due at
  // 0xFFFFFFF0 and now 0x10 gives 32, so due; five ticks early gives -5, so not yet.
  if (due != 0 && static_cast<std::int32_t>(GetTickCount() - due) >= 0) {
    if (removeFlags & PM_REMOVE) g_timerDue = 0;
    *msg = MSG{kParent, WM_USER + 21, 0, 0, GetTickCount(), POINT{0, 0}};
    return true;
  }
  *nextTick = due != 0 ? due : INFINITE;
  // Nothing to hand out, but nextTick now says when asking again is worthwhile: at the timer's
  // tick, or not before a post or a wake.
  return false;
}

TEST(KernelWindowQueues, GetMessageAsksTheSourceAfterPostsAndSleepsUntilItsDeadline) {
  HooksReset reset;
  DrainOwnQueue();
  g_inputReady = false;
  // Far enough ahead that the second GetMessageW normally has to sleep until the deadline and ask
  // the source again.
  g_timerDue = GetTickCount() + 50;
  quorix::kernel::SetMessageSource(&TestSource);
  PostWindowMessage(kParent, WM_USER + 1);

  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 1) << "posted messages come first";
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 21) << "the timer, once its deadline passed";
  // The source clears the timer only under PM_REMOVE, so this shows that GetMessageW asked it to
  // remove.
  EXPECT_EQ(g_timerDue.load(), 0u);
}

TEST(KernelWindowQueues, AWakeMakesAWaitingThreadAskTheSourceAgain) {
  HooksReset reset;
  g_inputReady = false;
  // With no timer the source answers INFINITE, so no deadline can end the wait in place of the
  // wake.
  g_timerDue = 0;
  quorix::kernel::SetMessageSource(&TestSource);
  ScopedHandle waiting(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE waitingEvent = waiting.get();
  auto receiver = StartThread([waitingEvent]() -> DWORD {
    MSG msg;
    // Creates the queue that the wake is aimed at, and finds nothing because the input is not
    // ready yet.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(waitingEvent);
    if (GetMessageW(&msg, nullptr, 0, 0) != TRUE) return 0;
    return msg.message;
  });
  ASSERT_EQ(WaitForSingleObject(waitingEvent, kGuardMs), WAIT_OBJECT_0);
  // Set before the wake: the other way round, the thread could wake, find no input and go back to
  // sleep for good. If it has not begun to wait yet, it finds the input when it first asks.
  g_inputReady = true;
  quorix::kernel::WakeThreadQueue(receiver.id);
  EXPECT_EQ(ExitCodeAfterEnd(receiver.handle.get()), WM_USER + 20);
}

}  // namespace
