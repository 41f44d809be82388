// ThreadControl and the start and stop handshake shared by every engine thread
// (the coordinator and the four workers).
//
// A thread started here receives its argument, does its own set-up, creates its
// message queue and then sets the control's ready event. StartThread waits for
// that event or for the thread's end, whichever comes first, so a thread that
// fails its set-up is seen as a failed start. StopThread posts WM_QUIT and waits
// for the thread's end; a thread reads WM_QUIT only between requests.
//
// Example:
//   ThreadControl control;
//   if (StartThread(control, WorkerProc, &context, ThreadVariant::Worker)) { ... }
//   StopThread(control);
#pragma once

#include "platform/unique_handle.h"
#include "platform/kernel.h"

struct ThreadControl {
  UniqueHandle ready;   // manual-reset event, set by the thread once it can take thread messages
  UniqueHandle thread;  // the thread's handle
  DWORD threadId = 0;   // where thread messages for it go

  ThreadControl() = default;
  ThreadControl(const ThreadControl&) = delete;
  ThreadControl& operator=(const ThreadControl&) = delete;
  // A control that still runs its thread stops it, so that the thread never
  // outlives what its argument points at.
  ~ThreadControl();

  bool IsRunning() const { return thread.Get() != nullptr && threadId != 0; }
};

enum class ThreadVariant {
  // Created suspended, lowered to THREAD_PRIORITY_BELOW_NORMAL, then resumed.
  Worker,
  // Created running at the default priority; once ready it is sent
  // WM_ENGINE_START_WORKERS.
  Coordinator,
};

// Starts the thread unless the control already runs one. True once the thread
// has set its ready event; false (and the control cleared) when anything failed
// or the thread ended first.
bool StartThread(ThreadControl& control, LPTHREAD_START_ROUTINE procedure, LPVOID argument, ThreadVariant variant);

// Ends the control's thread (WM_QUIT, then a wait without time limit) and
// releases its handles. Does nothing for a control without a thread.
void StopThread(ThreadControl& control);
