// Sending, posting and dispatching window messages, and calling procedures.
#include <vector>

#include "kernel/thread_queue.h"
#include "platform/errors.h"
#include "windows/input_state.h"
#include "windows/internal_messages.h"
#include "windows/remote_windows.h"
#include "windows/sent_messages.h"
#include "windows/timers.h"
#include "windows/window_table.h"

using namespace quorix::windows;

namespace {

// Routes each message by where its target window lives: handles of other processes go through the
// remote functions, windows of the calling thread get a direct call, and the rest go through
// SentMessages or the owning thread's queue. What a lookup finds is copied under the table's lock,
// and the lock is released before a procedure runs, because a procedure may call back into the
// table. Dispatching stores the message in this per-thread variable, from which GetMessagePos and
// GetMessageTime answer for the calling thread; before the first dispatch both give 0.
thread_local MSG currentMessage{};

// Copies handles and thread ids so that a broadcast can send or post without the lock. A window
// may go away in the meantime, so SendMessageW tests each handle again before it sends.
std::vector<std::pair<HWND, DWORD>> TopLevelTargets() {
  std::vector<std::pair<HWND, DWORD>> targets;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  for (Window* top : table.TopLevelsLocked()) targets.emplace_back(top->handle, top->threadId);
  return targets;
}

}  // namespace

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!procedure) return 0;
  return procedure(window, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (remote::IsForeign(window)) {
    if (!remote::MayLeaveForOtherProcess(message, lParam)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    // A request that failed also reads as 0; the last error has then been set on the way.
    return remote::Send(window, message, wParam, lParam).value_or(0);
  }
  if (window == HWND_BROADCAST) {
    for (auto [handle, thread] : TopLevelTargets())
      if (IsLiveWindow(handle)) SendMessageW(handle, message, wParam, lParam);
    return 1;
  }
  DWORD thread = 0;
  WNDPROC procedure = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* target = table.FindLocked(window);
    if (!target) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    thread = target->threadId;
    procedure = target->procedure;
  }
  // A send within one thread is a plain nested call that bypasses the queue, so it runs ahead of
  // messages already posted.
  if (thread == GetCurrentThreadId()) return procedure(window, message, wParam, lParam);
  return SentMessages::Instance().SendAndWait(thread, window, message, wParam, lParam, INFINITE).value_or(0);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  if (remote::IsForeign(window)) {
    if (!remote::MayLeaveForOtherProcess(message, lParam)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    return remote::Post(window, message, wParam, lParam) ? TRUE : FALSE;
  }
  if (window == HWND_BROADCAST) {
    for (auto [handle, thread] : TopLevelTargets())
      quorix::kernel::PostToThreadQueue(thread, MSG{handle, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
  }
  DWORD thread = ThreadOfWindow(window);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return quorix::kernel::PostToThreadQueue(thread, MSG{window, message, wParam, lParam, 0, CurrentStylusPoint()})
             ? TRUE
             : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a procedure calls it, a thread's timer (no window) as well.
  // Only a procedure this process registered with the timer is ever called.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // A nonzero lParam only prompts this lookup, its value is not called. When no procedure is
    // found, a window's timer goes on to the window procedure, and a thread's timer ends at the
    // next test.
    if (TIMERPROC procedure = Timers::Instance().ProcedureOf(msg->hwnd, msg->wParam)) {
      currentMessage = *msg;
      procedure(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      return 0;
    }
  }
  if (!msg->hwnd) return 0;
  currentMessage = *msg;
  if (msg->message == kForegroundRequest) {
    SetForegroundWindow(msg->hwnd);
    return 0;
  }
  WNDPROC procedure = ProcedureOf(msg->hwnd);
  if (!procedure) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT result = procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A procedure that ignores WM_PAINT must not be asked again and again.
  if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
  return result;
}

// Each coordinate is cut to 16 bits, x in the low half and y in the high half: x 300 and y 200
// give 0x00C8012C.
DWORD GetMessagePos() { return MAKELONG(static_cast<WORD>(currentMessage.pt.x), static_cast<WORD>(currentMessage.pt.y)); }

LONG GetMessageTime() { return static_cast<LONG>(currentMessage.time); }
