// The upward popup list of a menu bar item (see menu_popup.h).
#include "shell/menu_popup.h"

#include <algorithm>

#include "platform/screen.h"
#include "shell/tap_window.h"
#include "shell/window_states.h"

namespace quorix::shell {
namespace {

// Runs a popup list from opening to destruction. OpenMenuPopup creates the window, stores its
// Popup by handle and takes the capture, so that taps outside the list reach Procedure too. A
// press records the item under the stylus, and the release closes the list and posts a command if
// it lands on that same item. Whichever way the window is destroyed, WM_NCDESTROY drops the state.
constexpr const char16_t* kClassName = u"QuorixMenuPopup";

struct Popup {
  HWND target;
  // A span does not own its items, so the caller's array must outlive the popup.
  MenuItems items;
  int pressed = -1;
};

WindowStates<Popup>& Popups() {
  static WindowStates<Popup> popups;
  return popups;
}

std::vector<RECT> RectsOf(HWND window, const Popup& popup) {
  RECT client{};
  GetClientRect(window, &client);
  return ListItemRects(popup.items, client.right);
}

void Close(HWND window) {
  if (GetCapture() == window) ReleaseCapture();
  DestroyWindow(window);
}

void OnStylusUp(HWND window, Popup& popup, POINT point) {
  int hit = HitItem(RectsOf(window, popup), point);
  // Target and command are copied out first, because Close destroys the window and WM_NCDESTROY
  // then frees the Popup this reference points to.
  HWND target = popup.target;
  // The command travels after the list is gone, so the target sees a closed menu.
  WORD command = hit >= 0 && hit == popup.pressed && IsActionable(popup.items[hit]) ? popup.items[hit].command : 0;
  Close(window);
  if (command != 0) PostMessageW(target, WM_COMMAND, MAKELONG(command, 0), 0);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages sent during creation, since the state is stored only after CreateWindowExW
  // returns.
  Popup* popup = Popups().Find(window);
  switch (message) {
    case WM_PAINT: {
      if (!popup) break;
      controls::Painter painter(window, MenuFont());
      PaintItems(window, painter, popup->items, RectsOf(window, *popup), popup->pressed);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!popup) break;
      RECT client{};
      GetClientRect(window, &client);
      POINT point = MousePoint(lParam);
      // The capture also delivers presses outside the window, with coordinates that may be
      // negative or past the client area.
      if (!PtInRect(&client, point)) {
        Close(window);
        return 0;
      }
      popup->pressed = HitItem(RectsOf(window, *popup), point);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!popup) break;
      OnStylusUp(window, *popup, MousePoint(lParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam != VK_ESCAPE) break;
      Close(window);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the stylus to someone else means the menu was abandoned.
      if (reinterpret_cast<HWND>(lParam) != window) PostMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_NCDESTROY:
      // The returned pointer is discarded, which frees the state here; `popup` must not be used
      // afterwards.
      Popups().Take(window);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass() {
  static const bool registered = RegisterShellWindowClass(kClassName, &Procedure);
  (void)registered;
}

}  // namespace

HWND OpenMenuPopup(HWND owner, HWND target, MenuItems items, POINT anchor) {
  EnsureClass();
  SIZE size = ListSize(items);
  int screenWidth = DeviceScreenMetrics().width;
  // Moves the list left to fit, but never past the left edge: anchor 200 with a list 100 wide on a
  // 240 wide screen gives 140, and a list 300 wide gives 0.
  int x = std::max(0, std::min<int>(anchor.x, screenWidth - size.cx));
  int y = std::max<int>(WorkArea().top, anchor.y - size.cy);
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP, x, y,
                                size.cx, size.cy, owner, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  // The state must be in place before the window is shown, or WM_PAINT would find nothing to draw.
  Popups().Put(window, std::make_unique<Popup>(Popup{target, items}));
  ShowWindow(window, SW_SHOWNA);
  SetCapture(window);
  return window;
}

}  // namespace quorix::shell
