// Timers (see timers.h) and the platform's SetTimer and KillTimer.
#include "windows/timers.h"

#include <algorithm>

#include "kernel/thread_queue.h"
#include "platform/errors.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// Tick counts wrap after 49 days; compare them by their signed distance.
bool IsDue(DWORD due, DWORD now) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

Timers& Timers::Instance() {
  // Never destroyed, as the window table: every thread's queue asks it, also at exit.
  static Timers* timers = new Timers;
  return *timers;
}

// Files the timer under the thread that owns the window, which need not be the caller, because
// Take looks timers up by thread. Without a window it belongs to the calling thread.
UINT_PTR Timers::Set(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  DWORD thread = GetCurrentThreadId();
  if (window) {
    thread = ThreadOfWindow(window);
    if (!thread) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  kernel::EnsureCurrentThreadQueue();
  // Periods under 10 ms are raised to 10. The upper bound is the largest positive signed 32-bit
  // value, so a new due time never looks already past to IsDue.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard lock(mutex_);
  // The id passed in is ignored for a thread timer, so the caller needs the returned one to kill
  // it.
  if (!window) id = nextThreadTimerId_++;
  DWORD due = GetTickCount() + elapse;
  auto found = std::find_if(timers_.begin(), timers_.end(),
                            [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (found != timers_.end()) *found = Timer{window, id, thread, elapse, procedure, due};
  else timers_.push_back(Timer{window, id, thread, elapse, procedure, due});
  // The wakeup lets a waiting thread take the new due time into account.
  kernel::WakeThreadQueue(thread);
  return id;
}

bool Timers::Kill(HWND window, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  auto end = std::remove_if(timers_.begin(), timers_.end(),
                            [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  bool found = end != timers_.end();
  timers_.erase(end, timers_.end());
  return found;
}

void Timers::KillAllOf(HWND window) {
  std::lock_guard lock(mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& timer) { return timer.window == window; }),
                timers_.end());
}

// Null means either that there is no such timer or that it was set without a procedure.
TIMERPROC Timers::ProcedureOf(HWND window, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  for (const Timer& timer : timers_)
    if (timer.window == window && timer.id == id) return timer.procedure;
  return nullptr;
}

// Works in two passes: due timers are copied under the lock, then the first copy that passes the
// filter is turned into a message.
bool Timers::Take(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg,
                  DWORD* nextTick) {
  if (!kernel::MessageInRange(WM_TIMER, filterMin, filterMax)) return false;
  std::vector<Timer> candidates;
  DWORD now = GetTickCount();
  {
    std::lock_guard lock(mutex_);
    for (const Timer& timer : timers_) {
      if (timer.thread != thread) continue;
      // The signed distance also orders times across the wrap: with *nextTick at 0xFFFFFFF0, a due
      // time of 0x10 lies 32 ticks later and does not replace it.
      if (IsDue(timer.due, now)) candidates.push_back(timer);
      else if (*nextTick == INFINITE || static_cast<std::int32_t>(timer.due - *nextTick) < 0) *nextTick = timer.due;
    }
  }
  // The filter looks at the window tree, so it is asked without the timers' lock.
  for (const Timer& timer : candidates) {
    if (!PassesWindowFilter(filter, timer.window)) continue;
    *msg = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure), now, POINT{0, 0}};
    if (remove) {
      std::lock_guard lock(mutex_);
      // The live timer is searched for again, since it may have been killed while the lock was
      // free. The next period counts from now: a 100 ms timer due at 1000 but taken at 1250 is
      // next due at 1350, and missed periods are not made up.
      for (Timer& live : timers_)
        if (live.window == timer.window && live.id == timer.id) live.due = now + live.elapse;
    }
    return true;
  }
  return false;
}

bool PassesWindowFilter(HWND filter, HWND target) {
  if (!filter) return true;
  // A filter of -1 selects messages that belong to no window.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return target == nullptr;
  if (!target) return false;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* wanted = table.FindLocked(filter);
  Window* window = table.FindLocked(target);
  // Descendants of the filter window pass too; if either window is gone, nothing does.
  return wanted && window && IsSelfOrAncestorLocked(wanted, window);
}

}  // namespace quorix::windows

using namespace quorix::windows;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  return Timers::Instance().Set(window, id, elapse, procedure);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  if (Timers::Instance().Kill(window, id)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
