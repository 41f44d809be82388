// Activation, focus, foreground and capture (see activation.h).
#include <utility>
#include "platform/display.h"
#include "platform/errors.h"
#include "windows/activation.h"
#include "windows/internal_messages.h"
#include "windows/remote_windows.h"
#include "windows/screen_composer.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// The platform lets a caller set the lowest bit of a handle to say "owned
// windows too"; handles of this layer never have it set otherwise.
HWND WithoutOwnedBit(HWND window) {
  // Clears only bit 0, so a handle value of 0x1001 becomes 0x1000 and an unmarked handle passes
  // through unchanged.
  return reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t{1});
}

void Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The handler of an earlier message may have destroyed this window, so it is checked again right
  // before each send.
  if (IsLiveWindow(window)) SendMessageW(window, message, wParam, lParam);
}

}  // namespace

// Changes the table under the lock, sends the messages without it, then locks again to look for a
// stale focus. Handlers may call back into activation or focus, so the state read in the first
// block cannot be relied on in the last one.
HWND ActivateWindow(HWND topLevel, WORD how) {
  HWND previous = nullptr;
  HWND staleFocus = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    previous = table.active;
    // Activating the active window again sends nothing and does not raise it; SetForegroundWindow
    // does its own raising for that reason.
    if (previous == topLevel) return previous;
    Window* window = table.FindLocked(topLevel);
    if (topLevel && !window) return previous;
    // Recorded before any message goes out, so handlers already see the new active window and a
    // nested request for it ends at the check above.
    table.active = topLevel;
    // With a null topLevel the active window is cleared, but the stacking order and the foreground
    // window stay as they are.
    if (window) {
      table.RaiseLocked(window, false);
      table.foreground = topLevel;
    }
    MarkScreenChanged();
  }
  Send(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(topLevel));
  Send(topLevel, WM_ACTIVATE, MAKELONG(how, 0), reinterpret_cast<LPARAM>(previous));
  {
    // A focus left behind in a window that is no longer active goes away.
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* focus = table.FindLocked(table.focus);
    Window* active = table.FindLocked(table.active);
    // Compares against the active window as it is now, since a WM_ACTIVATE handler may have moved
    // both. A focus inside the active window is kept.
    if (focus && (!active || TopLevelLocked(focus) != active)) {
      staleFocus = table.focus;
      table.focus = nullptr;
    }
  }
  Send(staleFocus, WM_KILLFOCUS, 0, 0);
  return previous;
}

void ActivateForTap(HWND target) {
  HWND top = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* window = table.FindLocked(target);
    if (!window) return;
    Window* topWindow = TopLevelLocked(window);
    // The top-level window is tested, not the tapped child, so a tap on a button in an active
    // dialog changes nothing here.
    if (topWindow->handle == table.active || (topWindow->exStyle & WS_EX_NOACTIVATE)) return;
    top = topWindow->handle;
  }
  ActivateWindow(top, WA_CLICKACTIVE);
}

void ActivateNextAfter(HWND leaving) {
  HWND next = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    // Hiding or destroying a window that was not active must not move the activation.
    if (table.active != leaving) return;
    Window* gone = table.FindLocked(leaving);
    // If the leaving window is already out of the table, its thread is unknown and the calling
    // thread stands in for it.
    DWORD thread = gone ? gone->threadId : GetCurrentThreadId();
    for (Window* top : table.TopLevelsLocked()) {
      if (top->handle != leaving && top->Visible() && top->Enabled() && top->threadId == thread &&
          !(top->exStyle & WS_EX_NOACTIVATE)) {
        next = top->handle;
        break;
      }
    }
  }
  // When no window qualified, next is still null and the activation is simply cleared.
  ActivateWindow(next, WA_ACTIVE);
}

void DropFocusWithin(HWND window) {
  HWND focus = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* ancestor = table.FindLocked(window);
    Window* current = table.FindLocked(table.focus);
    if (!ancestor || !current || !IsSelfOrAncestorLocked(ancestor, current)) return;
    focus = table.focus;
    // Cleared before WM_KILLFOCUS is sent, so a handler that asks for the focus no longer gets the
    // leaving window.
    table.focus = nullptr;
  }
  Send(focus, WM_KILLFOCUS, 0, 0);
}

}  // namespace quorix::windows

using namespace quorix::windows;

HWND SetActiveWindow(HWND window) {
  if (window && !IsTopLevel(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return ActivateWindow(window, WA_ACTIVE);
}

HWND GetActiveWindow() {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* active = table.FindLocked(table.active);
  // The table holds one active window for all threads; a caller on another thread gets null.
  return active && active->threadId == GetCurrentThreadId() ? active->handle : nullptr;
}

HWND SetFocus(HWND window) {
  if (remote::IsForeign(window)) {
    remote::BringToFront(window);
    return nullptr;
  }
  if (!window) {
    HWND previous = nullptr;
    {
      WindowTable& table = WindowTable::Instance();
      auto lock = table.Lock();
      // The exchange takes the old focus and clears it in one step under the lock; the message
      // follows after the lock is released.
      previous = std::exchange(table.focus, nullptr);
    }
    if (IsLiveWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  HWND top = TopLevelOf(window);
  if (!top) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Activation comes first because its default handling puts the focus on the top-level window.
  // When a child is wanted, the code below then moves the focus on from there to the child.
  if (GetActiveWindow() != top) ActivateWindow(top, WA_ACTIVE);
  HWND previous = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    // The activation handlers may have destroyed the window, so it is looked up again before it is
    // stored as the focus.
    if (!table.FindLocked(window)) return nullptr;
    previous = table.focus;
    if (previous == window) return previous;
    table.focus = window;
  }
  if (IsLiveWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // A WM_KILLFOCUS handler may destroy the window or move the focus elsewhere. Checking again
  // avoids announcing a focus that the window no longer has.
  if (IsLiveWindow(window) && GetFocus() == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* focus = table.FindLocked(table.focus);
  return focus && focus->threadId == GetCurrentThreadId() ? focus->handle : nullptr;
}

BOOL SetForegroundWindow(HWND window) {
  HWND target = WithoutOwnedBit(window);
  if (remote::IsForeign(target)) return remote::BringToFront(target) ? TRUE : FALSE;
  HWND top = TopLevelOf(target);
  if (!top) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD thread = ThreadOfWindow(top);
  if (thread == GetCurrentThreadId()) {
    ActivateWindow(top, WA_ACTIVE);
  } else {
    // Activation messages belong to the window's own thread.
    PostMessageW(top, kForegroundRequest, 0, 0);
  }
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    // Runs for both branches: ActivateWindow returns early for a window that is already active,
    // and a posted request has yet to be handled. Either way the window comes to the front now.
    if (Window* found = table.FindLocked(top)) {
      table.RaiseLocked(found, false);
      table.foreground = top;
    }
    MarkScreenChanged();
  }
  quorix::ActiveDisplay().Raise();
  return TRUE;
}

HWND GetForegroundWindow() {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  // A handle whose window has left the table is reported as null and not handed out.
  return table.FindLocked(table.foreground) ? table.foreground : nullptr;
}

HWND SetCapture(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  if (!table.FindLocked(window)) return nullptr;
  return std::exchange(table.capture, window);
}

BOOL ReleaseCapture() {
  HWND previous = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    // The capture is already gone when WM_CAPTURECHANGED arrives, so GetCapture called in the
    // handler returns null.
    previous = std::exchange(table.capture, nullptr);
  }
  if (IsLiveWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  return table.FindLocked(table.capture) ? table.capture : nullptr;
}
