// Showing, hiding, enabling and disabling windows.
#include "platform/errors.h"
#include "windows/activation.h"
#include "windows/painting.h"
#include "windows/screen_composer.h"
#include "windows/window_table.h"

using namespace quorix::windows;

namespace {

// Changes and reports the visible and enabled state of windows. ShowWindow and EnableWindow touch
// the table entry inside a block that holds the table lock, and send messages and move activation
// or focus after that block, working from copied flags and the handle. The two queries keep the
// lock for the whole lookup and answer FALSE for an unknown handle.
bool ActivatesWhenShown(int command) { return command != SW_SHOWNA && command != SW_SHOWNOACTIVATE; }

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  bool wasVisible = false;
  bool topLevel = false;
  bool takesActivation = false;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = found->Visible();
    topLevel = !found->IsChild();
    takesActivation = !(found->exStyle & WS_EX_NOACTIVATE);
  }
  constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (command == SW_HIDE || command == SW_MINIMIZE) {
    if (wasVisible) {
      SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(window, nullptr, 0, 0, 0, 0, kKeepPlace | SWP_HIDEWINDOW);
      if (topLevel) ActivateNextAfter(window);
    }
    // Minimizing hides the window as SW_HIDE does and then reports the size change, even when it
    // was hidden already. The handlers of the messages sent above may have destroyed the window,
    // hence the check.
    if (command == SW_MINIMIZE && IsLiveWindow(window)) SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
    return wasVisible ? TRUE : FALSE;
  }
  if (!wasVisible) {
    SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
    if (!IsLiveWindow(window)) return FALSE;
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kKeepPlace | SWP_SHOWWINDOW);
  }
  // A window that was already visible gets here too, so showing it again activates it.
  if (topLevel && takesActivation && ActivatesWhenShown(command) && IsLiveWindow(window))
    ActivateWindow(window, WA_ACTIVE);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  return found && ShownLocked(found) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = !found->Enabled();
    // Already in the requested state, so no repaint and no WM_ENABLE: enabling an enabled window
    // compares false with false and returns FALSE.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable) found->style &= ~WS_DISABLED;
    else found->style |= WS_DISABLED;
    InvalidateLocked(found, nullptr, true);
    MarkScreenChanged();
  }
  // A disabled window cannot keep the focus.
  if (!enable) DropFocusWithin(window);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  return found && found->Enabled() ? TRUE : FALSE;
}
