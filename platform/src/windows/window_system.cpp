// Plugs the window system into the kernel's message queues and the display:
// the window filter, the message source that synthesises input, WM_PAINT and
// WM_TIMER, and the input sink of the display backend.
#include <mutex>

#include "kernel/system_parameters.h"
#include "kernel/thread_queue.h"
#include "platform/display.h"
#include "windows/input_router.h"
#include "windows/painting.h"
#include "windows/screen_composer.h"
#include "windows/sent_messages.h"
#include "windows/timers.h"
#include "windows/window_table.h"

namespace quorix::windows {

bool AnswerSystemParameters(UINT action, UINT param, LPVOID data, UINT winIni, BOOL* result);

namespace {

bool IsWindowOrDescendant(HWND filter, HWND target) { return PassesWindowFilter(filter, target); }

bool OwnsWindows(DWORD thread) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  return table.ThreadHasWindowsLocked(thread);
}

bool OwnsTopLevelWindow(DWORD thread) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  for (Window* top : table.TopLevelsLocked())
    if (top->threadId == thread) return true;
  return false;
}

bool NextPaint(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, MSG* msg) {
  if (!kernel::MessageInRange(WM_PAINT, filterMin, filterMax)) return false;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return false;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  const Window* wanted = filter ? table.FindLocked(filter) : nullptr;
  if (filter && !wanted) return false;
  Window* dirty = NextToPaintLocked(thread, wanted);
  if (!dirty) return false;
  *msg = MSG{dirty->handle, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
  return true;
}

// The order the platform keeps: sent messages run first, then input, then
// WM_PAINT, then timers; when nothing is left, the screen is composed.
bool NextSynthesisedMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags, DWORD* nextTick) {
  DWORD thread = GetCurrentThreadId();
  SentMessages::Instance().RunPending(thread);
  bool remove = (removeFlags & PM_REMOVE) != 0;
  // Input and paint are for windows: a thread without any (a worker) never
  // looks at the windows of the others, which their own thread may be
  // destroying at that moment.
  const bool ownsWindows = OwnsWindows(thread);
  if (ownsWindows && InputRouter::Instance().Take(thread, filter, filterMin, filterMax, remove, msg)) return true;
  if (ownsWindows && NextPaint(thread, filter, filterMin, filterMax, msg)) return true;
  DWORD next = INFINITE;
  if (Timers::Instance().Take(thread, filter, filterMin, filterMax, remove, msg, &next)) return true;
  // Only a thread with windows composes: worker threads ask the source too.
  if (ownsWindows && OwnsTopLevelWindow(thread)) ComposeIfChanged();
  *nextTick = next;
  return false;
}

}  // namespace
}  // namespace quorix::windows

namespace quorix {

void EnsureWindowSystem() {
  static std::once_flag once;
  std::call_once(once, [] {
    kernel::SetWindowFilter(&windows::IsWindowOrDescendant);
    kernel::SetMessageSource(&windows::NextSynthesisedMessage);
    kernel::SetSystemParametersHandler(&windows::AnswerSystemParameters);
    ActiveDisplay().ConnectInput(&windows::InputRouter::Instance());
  });
}

}  // namespace quorix
