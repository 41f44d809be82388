// Threads of the kernel: the start handshake the engine threads use, threads
// that end early, suspension, exit codes and real scheduling priorities.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "kernel_test_support.h"

namespace {

using quorix::testing::kGuardMs;
using quorix::testing::ScopedHandle;
using quorix::testing::StartThread;

constexpr UINT WM_START_WORKER = WM_USER + 1;
constexpr UINT WM_WORKER_STARTED = WM_USER + 2;

// Reads the scheduler's own value rather than the one the thread functions report. It passes the
// thread id straight to getpriority, so it relies on GetCurrentThreadId and StartThread giving the
// system's real thread ids.
int NiceOf(DWORD threadId) {
  // A nice value of -1 is legal and looks like getpriority's error return, so only errno, cleared
  // beforehand, tells a failure apart.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
  EXPECT_EQ(errno, 0);
  return nice;
}

// A thread that can receive messages from the moment ready is set, and serves
// until WM_QUIT; its exit code is `code`.
DWORD ServeUntilQuit(HANDLE ready, DWORD code) {
  MSG msg;
  // Peeking creates the thread's message queue. It must come before SetEvent, because whoever sees
  // ready may post at once, and a post to a thread without a queue fails.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  SetEvent(ready);
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, so either ends the loop; other messages
  // are taken and dropped.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
  }
  return code;
}

// The worker variant of the handshake: created suspended, priority lowered,
// resumed, then the ready event or the thread's end, whichever comes first.
struct Started {
  ScopedHandle ready;
  quorix::testing::StartedThread thread;
  // WAIT_OBJECT_0 means the thread became ready, WAIT_OBJECT_0 + 1 that it ended first, and
  // WAIT_TIMEOUT that neither happened within kGuardMs.
  DWORD waitResult = WAIT_FAILED;
};

Started StartWorker(std::function<DWORD(HANDLE ready)> body) {
  Started started;
  started.ready = ScopedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE ready = started.ready.get();
  // The body is copied into the thread, but the event goes in as a bare handle. The returned
  // Started owns that event, so it has to be kept until the thread has finished using it.
  started.thread = StartThread([body, ready] { return body(ready); }, CREATE_SUSPENDED);
  EXPECT_TRUE(started.thread.handle);
  EXPECT_TRUE(SetThreadPriority(started.thread.handle.get(), THREAD_PRIORITY_BELOW_NORMAL));
  // ResumeThread returns the suspend count from before the call: 1 means the thread was suspended
  // once and now runs.
  EXPECT_EQ(ResumeThread(started.thread.handle.get()), 1u);
  // The order matters: when both are signalled, a wait for any gives the lower index, so a thread
  // that became ready and then ended quickly still counts as started.
  HANDLE both[] = {ready, started.thread.handle.get()};
  started.waitResult = WaitForMultipleObjects(2, both, FALSE, kGuardMs);
  return started;
}

// Three threads take part. The test thread asks the coordinator for a worker, and the coordinator
// runs StartWorker and posts back the wait result and the worker's id. Shutdown follows the same
// chain: WM_QUIT goes to the coordinator, which passes it to the worker and waits for it before
// ending itself.
TEST(KernelThreads, CoordinatorStartsAWorkerThroughTheHandshake) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the test thread receives the report
  const DWORD mainThread = GetCurrentThreadId();

  ScopedHandle coordinatorReady(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE ready = coordinatorReady.get();
  auto coordinator = StartThread([ready, mainThread]() -> DWORD {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(ready);
    // Declared outside the loop so that the worker's handles and ready event last until the
    // shutdown below.
    Started worker;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message != WM_START_WORKER) continue;
      worker = StartWorker([](HANDLE workerReady) { return ServeUntilQuit(workerReady, 11); });
      PostThreadMessageW(mainThread, WM_WORKER_STARTED, worker.waitResult, worker.thread.id);
    }
    // Stopping: WM_QUIT to the worker, then wait for it.
    PostThreadMessageW(worker.thread.id, WM_QUIT, 0, 0);
    DWORD workerCode = 0;
    // The coordinator's exit code carries the outcome to the test thread: 1 when the worker did
    // not end in time, 2 when its code was not 11, 0 when all went well.
    if (WaitForSingleObject(worker.thread.handle.get(), kGuardMs) != WAIT_OBJECT_0) return 1;
    GetExitCodeThread(worker.thread.handle.get(), &workerCode);
    return workerCode == 11 ? 0 : 2;
  });
  ASSERT_TRUE(coordinator.handle);

  HANDLE both[] = {ready, coordinator.handle.get()};
  // Index 0 proves that the coordinator's queue exists, so the post that follows has somewhere to
  // go; index 1 would mean it ended early.
  ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, kGuardMs), WAIT_OBJECT_0);
  ASSERT_TRUE(PostThreadMessageW(coordinator.id, WM_START_WORKER, 0, 0));
  // The filter lets through just the coordinator's report, and the call blocks until it comes.
  ASSERT_EQ(GetMessageW(&msg, nullptr, WM_WORKER_STARTED, WM_WORKER_STARTED), TRUE);
  EXPECT_EQ(msg.wParam, WAIT_OBJECT_0) << "the worker's ready event, not its end";
  EXPECT_NE(msg.lParam, 0);

  ASSERT_TRUE(PostThreadMessageW(coordinator.id, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(coordinator.handle.get(), kGuardMs), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  ASSERT_TRUE(GetExitCodeThread(coordinator.handle.get(), &code));
  EXPECT_EQ(code, 0u);
}

TEST(KernelThreads, AThreadThatEndsBeforeItIsReadyEndsTheHandshakeWithItsOwnIndex) {
  auto started = StartWorker([](HANDLE) -> DWORD {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // it even had a queue
    return 5;
  });
  // The body never sets the ready event, so only the thread's own handle, second in the array, can
  // end the wait.
  EXPECT_EQ(started.waitResult, WAIT_OBJECT_0 + 1);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(started.thread.handle.get(), &code));
  EXPECT_EQ(code, 5u);
  // Its queue ended with it.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(PostThreadMessageW(started.thread.id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  // An ended thread's handle stays signalled.
  EXPECT_EQ(WaitForSingleObject(started.thread.handle.get(), 0), WAIT_OBJECT_0);
}

TEST(KernelThreads, ASuspendedThreadRunsOnlyOnceResumed) {
  ScopedHandle ran(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE ranEvent = ran.get();
  std::atomic<DWORD> seenId{0};
  auto thread = StartThread(
      [ranEvent, &seenId]() -> DWORD {
        seenId = GetCurrentThreadId();
        SetEvent(ranEvent);
        return 0;
      },
      CREATE_SUSPENDED);
  ASSERT_TRUE(thread.handle);
  EXPECT_NE(thread.id, 0u);
  EXPECT_NE(thread.id, GetCurrentThreadId());

  // This wait is meant to run out. The 100 ms give a thread that was wrongly started time to show
  // itself.
  EXPECT_EQ(WaitForSingleObject(ranEvent, 100), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.handle.get(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  EXPECT_EQ(ResumeThread(thread.handle.get()), 1u);
  ASSERT_EQ(WaitForSingleObject(ranEvent, kGuardMs), WAIT_OBJECT_0);
  // The thread may be finishing or already over by now; the count must be 0 in either case.
  EXPECT_EQ(ResumeThread(thread.handle.get()), 0u) << "a running thread has no suspend count";
  ASSERT_EQ(WaitForSingleObject(thread.handle.get(), kGuardMs), WAIT_OBJECT_0);
  // The id handed out at creation must match what the thread sees as its own.
  EXPECT_EQ(seenId.load(), thread.id);
}

TEST(KernelThreads, ResumeOfSomethingElseThanAThreadFails) {
  ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The event is a valid handle of the wrong kind, while the other two name no object; all three
  // must give the same error.
  for (HANDLE handle : {event.get(), static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(ERROR_SUCCESS);
    // Failure is 0xFFFFFFFF because 0 is a valid answer, the count of a thread that was not
    // suspended.
    EXPECT_EQ(ResumeThread(handle), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// Its destructor sets the flag, which shows whether the stack was unwound. The flag must outlive
// the thread that holds the guard.
struct Unwound {
  bool* flag;
  ~Unwound() { *flag = true; }
};

// Puts the exit one call below the guard's frame, and being noreturn it lets the thread's lambda
// end without a return value.
[[noreturn]] void EndFromDeepInside() { ExitThread(9); }

TEST(KernelThreads, ExitThreadEndsWithItsCodeAndUnwindsTheThread) {
  bool unwound = false;
  auto thread = StartThread([&unwound]() -> DWORD {
    Unwound guard{&unwound};
    EndFromDeepInside();
  });
  ASSERT_TRUE(thread.handle);
  ASSERT_EQ(WaitForSingleObject(thread.handle.get(), kGuardMs), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.handle.get(), &code));
  EXPECT_EQ(code, 9u);
  EXPECT_TRUE(unwound);
}

TEST(KernelThreads, LowerPrioritiesAreRealLowerNiceValues) {
  const int ownNice = NiceOf(static_cast<DWORD>(::syscall(SYS_gettid)));
  // Nice values stop at 19, so from there no level could be strictly lower.
  if (ownNice >= 19) GTEST_SKIP() << "the test process already runs at the lowest priority";
  ScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE goEvent = go.get();
  std::atomic<int> niceInside{0};
  auto thread = StartThread(
      [goEvent, &niceInside]() -> DWORD {
        WaitForSingleObject(goEvent, kGuardMs);
        niceInside = NiceOf(GetCurrentThreadId());
        return 0;
      },
      CREATE_SUSPENDED);
  ASSERT_TRUE(thread.handle);
  EXPECT_EQ(GetThreadPriority(thread.handle.get()), THREAD_PRIORITY_NORMAL);
  // The thread is still suspended here, yet its id must already be known to the scheduler.
  EXPECT_EQ(NiceOf(thread.id), ownNice) << "a new thread starts at normal priority";

  // Each lower level is strictly lower for the scheduler.
  int previous = ownNice;
  // Starting from a nice value of 0, for example, the four readings must rise at every step; two
  // levels sharing one value would fail.
  for (int priority : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_ABOVE_IDLE,
                       THREAD_PRIORITY_IDLE}) {
    ASSERT_TRUE(SetThreadPriority(thread.handle.get(), priority)) << priority;
    EXPECT_EQ(GetThreadPriority(thread.handle.get()), priority);
    const int nice = NiceOf(thread.id);
    EXPECT_GT(nice, previous) << "priority " << priority;
    previous = nice;
  }
  EXPECT_EQ(NiceOf(GetCurrentThreadId()), ownNice) << "only that thread changed";

  // The order of these two calls does not matter: the event is manual-reset and stays set until
  // the thread gets to its wait.
  ResumeThread(thread.handle.get());
  SetEvent(goEvent);
  ASSERT_EQ(WaitForSingleObject(thread.handle.get(), kGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(niceInside.load(), previous) << "the thread itself runs at the nice value set";
  EXPECT_EQ(GetThreadPriority(thread.handle.get()), THREAD_PRIORITY_IDLE) << "kept after the end";
}

TEST(KernelThreads, PrioritiesOutsideThePlatformRangeAreRefused) {
  // The platform's priorities run from 0, the most urgent, to 7, idle, so -1 and 8 lie just
  // outside; the third value is what GetThreadPriority returns on failure.
  for (int priority : {-1, 8, THREAD_PRIORITY_ERROR_RETURN}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), priority)) << priority;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The refused calls must leave the thread's priority as it was.
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

}  // namespace
