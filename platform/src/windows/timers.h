// Window and thread timers. WM_TIMER is synthesised when a timer is due and the
// thread's queue has nothing else; a timer fires again one period after it was
// last taken, so a slow thread gets one message per period at most.
#pragma once

#include <mutex>
#include <vector>

#include "platform/windows.h"

namespace quorix::windows {

class Timers {
 public:
  static Timers& Instance();

  // Replaces a timer of the same window and id. A thread timer (window null)
  // gets a new id. Returns the id, 0 on failure.
  UINT_PTR Set(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
  bool Kill(HWND window, UINT_PTR id);
  void KillAllOf(HWND window);

  // The procedure registered for a window's timer, if any.
  TIMERPROC ProcedureOf(HWND window, UINT_PTR id);

  // A due WM_TIMER of the calling thread that passes the filter and range; with
  // remove, the timer starts its next period. Otherwise *nextTick is lowered to
  // the next time a timer of the thread falls due.
  bool Take(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg, DWORD* nextTick);

 private:
  struct Timer {
    HWND window;
    UINT_PTR id;
    DWORD thread;
    UINT elapse;
    TIMERPROC procedure;
    DWORD due;
  };
  std::mutex mutex_;
  std::vector<Timer> timers_;
  UINT_PTR nextThreadTimerId_ = 1;
};

// Whether a synthesised message for `target` passes a GetMessageW window filter.
bool PassesWindowFilter(HWND filter, HWND target);

}  // namespace quorix::windows
