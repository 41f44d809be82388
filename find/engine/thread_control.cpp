// The start and stop handshake of the engine threads.
#include "find/engine/thread_control.h"

#include "find/engine/engine_messages.h"

namespace {

void ClearThread(ThreadControl& control) {
  control.thread.Reset();
  control.threadId = 0;
}

void ClearControl(ThreadControl& control) {
  ClearThread(control);
  control.ready.Reset();
}

// Waits until the thread has either set its ready event or ended. True for ready.
bool WaitUntilReady(const ThreadControl& control) {
  const HANDLE both[] = {control.ready.Get(), control.thread.Get()};
  return WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0;
}

// A thread that was created suspended but could not be given its priority: it
// must neither stay behind holding its argument nor be treated as started. It is
// let run through its set-up and then ended like any running thread.
void WindDownUnstartedThread(ThreadControl& control) {
  if (ResumeThread(control.thread.Get()) == 0xFFFFFFFF) {
    // It never ran and cannot run; nothing of it can be waited for.
    ClearControl(control);
    return;
  }
  if (WaitUntilReady(control)) PostThreadMessageW(control.threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(control.thread.Get(), INFINITE);
  ClearControl(control);
}

}  // namespace

ThreadControl::~ThreadControl() { StopThread(*this); }

bool StartThread(ThreadControl& control, LPTHREAD_START_ROUTINE procedure, LPVOID argument, ThreadVariant variant) {
  if (control.IsRunning()) return true;

  control.ready.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!control.ready.Valid()) {
    ClearControl(control);
    return false;
  }

  const DWORD flags = variant == ThreadVariant::Worker ? CREATE_SUSPENDED : 0;
  DWORD threadId = 0;
  control.thread.Reset(CreateThread(nullptr, 0, procedure, argument, flags, &threadId));
  control.threadId = threadId;
  if (!control.thread.Valid()) {
    ClearControl(control);
    return false;
  }

  if (variant == ThreadVariant::Worker) {
    if (!SetThreadPriority(control.thread.Get(), THREAD_PRIORITY_BELOW_NORMAL)) {
      WindDownUnstartedThread(control);
      return false;
    }
    if (ResumeThread(control.thread.Get()) == 0xFFFFFFFF) {
      ClearControl(control);
      return false;
    }
  }

  if (WaitUntilReady(control)) {
    if (variant == ThreadVariant::Coordinator) PostThreadMessageW(control.threadId, WM_ENGINE_START_WORKERS, 0, 0);
    return true;
  }

  // The thread ended before it was ready (or the wait failed): it has nothing
  // left that anyone could stop.
  ClearControl(control);
  return false;
}

void StopThread(ThreadControl& control) {
  if (control.thread.Valid() && control.threadId != 0) {
    PostThreadMessageW(control.threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(control.thread.Get(), INFINITE);
    ClearThread(control);
  }
  control.ready.Reset();
}
