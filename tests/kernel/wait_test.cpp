// Waiting for events, mutexes and threads: one object or several, first to
// signal or all, INFINITE and timeouts, and the failures.
#include <vector>

#include "kernel_test_support.h"
#include "temp_device.h"

namespace {

using quorix::testing::kGuardMs;
using quorix::testing::ScopedHandle;
using quorix::testing::StartThread;

// A manual-reset event stays signalled until ResetEvent, while an auto-reset one is reset by the
// wait that it satisfies. The caller owns the returned handle.
ScopedHandle Event(bool manualReset, bool signalled) {
  return ScopedHandle(CreateEventW(nullptr, manualReset ? TRUE : FALSE, signalled ? TRUE : FALSE, nullptr));
}

struct SeveralCase {
  const char* what;
  std::vector<bool> signalled;  // initial state of manual-reset events
  BOOL waitAll;
  // For a wait for any, the index of the lowest signalled event is added to WAIT_OBJECT_0: {false,
  // true, true} gives 1, though event 2 is signalled too.
  DWORD expected;
};

TEST(KernelWaits, SeveralObjectsGiveTheFirstSignalledIndexOrAllOrATimeout) {
  const SeveralCase cases[] = {
      {"any: the first signalled one", {false, true, true}, FALSE, WAIT_OBJECT_0 + 1},
      {"any: the last one", {false, false, true}, FALSE, WAIT_OBJECT_0 + 2},
      {"any: none", {false, false, false}, FALSE, WAIT_TIMEOUT},
      {"all: all signalled", {true, true, true}, TRUE, WAIT_OBJECT_0},
      {"all: one missing", {true, false, true}, TRUE, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    // This vector keeps the events open while the plain handles beside it go to the wait; both are
    // built afresh for each case.
    std::vector<ScopedHandle> events;
    std::vector<HANDLE> handles;
    for (bool signalled : c.signalled) {
      events.push_back(Event(true, signalled));
      handles.push_back(events.back().get());
    }
    // No other thread changes these events, so the 20 ms pass only in the cases that expect a
    // timeout.
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), c.waitAll, 20), c.expected)
        << c.what;
  }
}

TEST(KernelWaits, AutoResetEventsAreTakenByOneWaitAndManualOnesStay) {
  auto autoReset = Event(false, true);
  auto manual = Event(true, true);
  HANDLE both[] = {autoReset.get(), manual.get()};
  // A timeout of 0 tests the state without blocking. Satisfying this wait resets the auto-reset
  // event and leaves the manual one signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset.get(), 0), WAIT_TIMEOUT) << "taken by the wait for all";
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual.get()));
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);
}

TEST(KernelWaits, AWaitForAllTakesNothingUntilEverythingIsSignalled) {
  auto autoReset = Event(false, true);
  auto missing = Event(true, false);
  HANDLE both[] = {autoReset.get(), missing.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  // Had the failed wait taken the events one by one, this one would already be reset and the wait
  // would time out.
  EXPECT_EQ(WaitForSingleObject(autoReset.get(), 0), WAIT_OBJECT_0) << "still signalled after the failed wait";
}

TEST(KernelWaits, AnInfiniteWaitEndsWhenAnotherThreadSignalsTheLastObject) {
  auto first = Event(false, false);
  auto second = Event(false, false);
  auto started = Event(true, false);
  HANDLE firstEvent = first.get(), secondEvent = second.get(), startedEvent = started.get();
  // The lambda copies the plain handles; the test keeps the owners and waits for the thread before
  // they go.
  auto waiter = StartThread([=]() -> DWORD {
    HANDLE both[] = {firstEvent, secondEvent};
    // Set just before the wait begins, so the signals below may come before the thread is really
    // waiting. That changes nothing, as an auto-reset event keeps its signal until a wait takes
    // it.
    SetEvent(startedEvent);
    return WaitForMultipleObjects(2, both, TRUE, INFINITE);
  });
  ASSERT_EQ(WaitForSingleObject(started.get(), kGuardMs), WAIT_OBJECT_0);
  SetEvent(firstEvent);
  SetEvent(secondEvent);
  ASSERT_EQ(WaitForSingleObject(waiter.handle.get(), kGuardMs), WAIT_OBJECT_0);
  // The waiter returns its wait result as its exit code, which is read here; WAIT_FAILED stands
  // until then.
  DWORD result = WAIT_FAILED;
  GetExitCodeThread(waiter.handle.get(), &result);
  EXPECT_EQ(result, WAIT_OBJECT_0);
  HANDLE both[] = {firstEvent, secondEvent};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT) << "both taken by the waiter";
}

TEST(KernelWaits, BadArgumentsFailTheWait) {
  auto event = Event(true, true);
  ScopedHandle closed(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  HANDLE closedValue = closed.get();
  // The value outlives the handle it named. No handle is created after this point in the test,
  // since a new one might be given the same value and make it valid again.
  closed.reset();

  struct FailureCase {
    const char* what;
    std::vector<HANDLE> handles;
    BOOL waitAll;
    DWORD error;
  };
  // In the first case the live event is already signalled, yet the wait must fail, so one bad
  // handle outweighs a signalled one before it. The duplicate is refused in a wait for all, and
  // the last case is one handle over the limit.
  const FailureCase cases[] = {
      {"a closed handle", {event.get(), closedValue}, FALSE, ERROR_INVALID_HANDLE},
      {"a null handle", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"the invalid handle value", {INVALID_HANDLE_VALUE}, FALSE, ERROR_INVALID_HANDLE},
      {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
      {"one object twice, all", {event.get(), event.get()}, TRUE, ERROR_INVALID_PARAMETER},
      {"too many", std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event.get()), FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, 0), WAIT_FAILED)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(ERROR_SUCCESS);
  // With INFINITE the bad handle has to be refused at once; waiting on it would hang the test.
  EXPECT_EQ(WaitForSingleObject(closedValue, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(closedValue)) << "closing twice";
  EXPECT_FALSE(SetEvent(closedValue));
}

TEST(KernelMutexes, OwnershipIsRecursiveAndOnlyTheOwnerReleases) {
  // Created as owned, so the count starts at 1 and the wait below raises it to 2. Two releases
  // bring it to 0, and the third fails.
  ScopedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_TRUE(mutex);
  HANDLE m = mutex.get();
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";

  // The checks have to run on another thread, because ownership belongs to a thread and not to a
  // handle. Its exit code is 0 only if the release was refused with ERROR_NOT_OWNER and the wait
  // timed out.
  auto other = StartThread([m]() -> DWORD {
    SetLastError(ERROR_SUCCESS);
    const bool released = ReleaseMutex(m);
    const DWORD error = GetLastError();
    const DWORD waited = WaitForSingleObject(m, 0);
    return !released && error == ERROR_NOT_OWNER && waited == WAIT_TIMEOUT ? 0 : 1;
  });
  ASSERT_EQ(WaitForSingleObject(other.handle.get(), kGuardMs), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(other.handle.get(), &code);
  EXPECT_EQ(code, 0u) << "another thread can neither release nor take it";

  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m)) << "released as often as taken";
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Once the count is back to 0 another thread can take the mutex; it releases it again before
  // ending, so it is not left abandoned.
  auto taker = StartThread([m]() -> DWORD {
    const DWORD waited = WaitForSingleObject(m, kGuardMs);
    ReleaseMutex(m);
    return waited;
  });
  ASSERT_EQ(WaitForSingleObject(taker.handle.get(), kGuardMs), WAIT_OBJECT_0);
  GetExitCodeThread(taker.handle.get(), &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);
}

TEST(KernelMutexes, AMutexWhoseOwnerEndsIsAbandonedToTheNextWaiter) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  HANDLE m = mutex.get();
  // The thread takes the mutex and ends without releasing it, which is what abandons it.
  auto owner = StartThread([m]() -> DWORD { return WaitForSingleObject(m, 0); });
  ASSERT_EQ(WaitForSingleObject(owner.handle.get(), kGuardMs), WAIT_OBJECT_0);
  DWORD code = WAIT_FAILED;
  GetExitCodeThread(owner.handle.get(), &code);
  ASSERT_EQ(code, WAIT_OBJECT_0);

  auto event = Event(true, false);
  HANDLE both[] = {event.get(), m};
  // The event is never signalled, so the mutex at index 1 ends the wait. The abandoned result
  // still hands over ownership, as the release below shows.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kGuardMs), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(m)) << "the waiter owns it now";
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "abandoned only once";
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(KernelMutexes, ANamedMutexIsOneObjectWithinTheProcess) {
  quorix::testing::TempDevice device;
  ScopedHandle first(CreateMutexW(nullptr, TRUE, u"QuorixTest_Named"));
  ASSERT_TRUE(first);
  // The last error tells a new mutex from an opened one, since both calls return a valid handle;
  // it is read before the next call can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ScopedHandle second(CreateMutexW(nullptr, TRUE, u"QuorixTest_Named"));
  ASSERT_TRUE(second);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(first.get(), second.get()) << "a handle of its own";

  HANDLE m = second.get();
  // The mutex is probed from another thread because this one owns it and would simply take it
  // again.
  auto other = StartThread([m]() -> DWORD { return WaitForSingleObject(m, 0); });
  WaitForSingleObject(other.handle.get(), kGuardMs);
  DWORD code = WAIT_FAILED;
  GetExitCodeThread(other.handle.get(), &code);
  EXPECT_EQ(code, WAIT_TIMEOUT) << "owned through the first handle, seen through the second";
  EXPECT_TRUE(ReleaseMutex(second.get())) << "the creator's ownership; the second call did not take it";
  // One release through the second handle used up the single ownership, so nothing is left to
  // release through the first.
  EXPECT_FALSE(ReleaseMutex(first.get()));

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"QuorixTest_Named"), nullptr) << "the name is a mutex's";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Both handles must be closed first; with either still open, the next call would find the old
  // mutex and report ERROR_ALREADY_EXISTS.
  first.reset();
  second.reset();
  ScopedHandle again(CreateMutexW(nullptr, FALSE, u"QuorixTest_Named"));
  ASSERT_TRUE(again);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "gone with its last handle";
}

}  // namespace
