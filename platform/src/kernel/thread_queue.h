// The per-thread message queues, as the rest of the layer sees them. Thread
// messages and window messages share one queue per thread: the windows area
// posts window messages here (with hwnd set) and plugs in two process-wide hooks,
// a window filter and a message source, that GetMessageW and PeekMessageW use.
//
// Order in which GetMessageW/PeekMessageW look for a message on the calling
// thread: posted messages (oldest first, matching hwnd filter and range; a
// WM_QUIT passes every filter, as on the handheld), then a pending quit
// (PostQuitMessage), then the message source. When none has one, GetMessageW sleeps until a post, a
// WakeThreadQueue or the tick count the source named, then looks again.
//
// Example (windows area, at start-up):
//   quorix::kernel::SetWindowFilter(&IsWindowOrDescendant);
//   quorix::kernel::SetMessageSource(&NextSynthesisedMessage);
// and when input arrives for a window of thread t:
//   quorix::kernel::PostToThreadQueue(t, msg);   // or WakeThreadQueue(t)
#pragma once

#include "platform/types.h"

namespace quorix::kernel {

// Posts msg (hwnd may be null for a thread message) to the queue of threadId.
// msg.time is kept when non-zero, else set to GetTickCount(). Fails with
// ERROR_INVALID_THREAD_ID when that thread has no queue (never called
// GetMessageW/PeekMessageW, or has ended). Safe from any thread.
bool PostToThreadQueue(DWORD threadId, const MSG& msg);

// True when the thread exists and has a queue.
bool ThreadHasQueue(DWORD threadId);

// Gives the calling thread its queue now (as GetMessageW/PeekMessageW would), for
// operations that make a thread a message receiver, e.g. creating a window.
void EnsureCurrentThreadQueue();

// Decides whether a message for window `target` passes the window filter
// `filter` given to GetMessageW/PeekMessageW (the filter itself or one of its
// descendants). Without a hook, only target == filter passes. A thread message
// (target null) never passes a non-null filter.
using WindowFilter = bool (*)(HWND filter, HWND target);
void SetWindowFilter(WindowFilter matches);

// Asked on the calling thread by GetMessageW/PeekMessageW when no posted message
// (nor a quit) matches. It may deliver a synthesised message (input of the
// display backend, WM_PAINT, WM_TIMER) that matches filter and range: then it
// fills *msg and returns true. With removeFlags lacking PM_REMOVE it must leave
// that message available to the next call. It may also do work of its own on
// the calling thread first (e.g. run messages sent from other threads).
// *nextTick receives the GetTickCount() value at which the source may next have
// a message for this thread, or INFINITE when only a wake will bring one; it is
// ignored when the source returns true. A nextTick already reached makes
// GetMessageW ask again at once, so it must only name messages that the same
// filter will then get. Must not call GetMessageW/PeekMessageW.
using MessageSource = bool (*)(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags,
                               DWORD* nextTick);
void SetMessageSource(MessageSource source);

// Makes a thread that waits in GetMessageW look again (posted messages, then
// the source). A wake that finds the thread not waiting is remembered until its
// next wait, so none is lost. No effect on a thread without a queue.
void WakeThreadQueue(DWORD threadId);

// True when the message passes the range filter (0, 0 admits every message).
constexpr bool MessageInRange(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

}  // namespace quorix::kernel
