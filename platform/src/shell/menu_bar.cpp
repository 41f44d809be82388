// The menu bar across the bottom of the screen: a window owned by the program's
// window, its items from a menu resource drawn side by side; a tap on an item
// sends its command to the owner or opens its popup upward.
#include <mutex>

#include "platform/shell.h"
#include "shell/menu_layout.h"
#include "shell/menu_popup.h"
#include "shell/shell_geometry.h"
#include "shell/window_states.h"

namespace quorix::shell {
namespace {

constexpr const char16_t* kClassName = u"menu_worker";

struct MenuBar {
  HWND owner;
  MenuItems items;
  int pressed = -1;
};

WindowStates<MenuBar>& Bars() {
  static WindowStates<MenuBar> bars;
  return bars;
}

std::vector<RECT> RectsOf(HWND window, const MenuBar& bar) {
  RECT client{};
  GetClientRect(window, &client);
  return BarItemRects(bar.items, client.bottom);
}

void SetPressed(HWND window, MenuBar& bar, int pressed) {
  if (bar.pressed == pressed) return;
  bar.pressed = pressed;
  InvalidateRect(window, nullptr, FALSE);
}

void Activate(HWND window, const MenuBar& bar, int index, const RECT& box) {
  const QuorixMenuItem& item = bar.items[index];
  if (item.popup && item.popupCount > 0) {
    POINT anchor{box.left, box.top};
    ClientToScreen(window, &anchor);
    OpenMenuPopup(window, bar.owner, MenuItems(item.popup, item.popupCount), anchor);
    return;
  }
  PostMessageW(bar.owner, WM_COMMAND, MAKELONG(item.command, 0), 0);
}

void OnStylusDown(HWND window, MenuBar& bar, POINT point) {
  int hit = HitItem(RectsOf(window, bar), point);
  if (hit < 0 || !IsActionable(bar.items[hit])) return;
  SetCapture(window);
  SetPressed(window, bar, hit);
}

void OnStylusUp(HWND window, MenuBar& bar, POINT point) {
  // Read before letting go: losing the capture clears the pressed item.
  int pressed = bar.pressed;
  if (GetCapture() == window) ReleaseCapture();
  SetPressed(window, bar, -1);
  std::vector<RECT> rects = RectsOf(window, bar);
  if (pressed < 0 || HitItem(rects, point) != pressed || !IsWindowEnabled(window)) return;
  Activate(window, bar, pressed, rects[pressed]);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MenuBar* bar = Bars().Find(window);
  switch (message) {
    case WM_PAINT:
      if (!bar) break;
      PaintItems(window, bar->items, RectsOf(window, *bar), bar->pressed);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!bar) break;
      OnStylusDown(window, *bar, MousePoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (!bar) break;
      OnStylusUp(window, *bar, MousePoint(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      if (bar && reinterpret_cast<HWND>(lParam) != window) SetPressed(window, *bar, -1);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY:
      Bars().Take(window);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
  });
}

bool ValidRecord(const SHMENUBARINFO* info) {
  return info && (info->cbSize == kShMenuBarInfoPlatformSize || info->cbSize == sizeof(SHMENUBARINFO)) &&
         IsWindow(info->hwndParent);
}

}  // namespace
}  // namespace quorix::shell

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  using namespace quorix::shell;
  quorix::EnsureWindowSystem();
  if (!ValidRecord(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hwndMB = nullptr;
  MenuItems items;
  if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
    const QuorixMenuResource* menu =
        quorix::FindMenuResource(info->hInstRes, static_cast<WORD>(info->nToolBarId));
    if (!menu) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return FALSE;
    }
    items = MenuItems(menu->items, menu->count);
  }
  EnsureClass();
  RECT place = MenuBarRect();
  DWORD style = WS_POPUP | ((info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE);
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, u"", style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, info->hwndParent, nullptr,
                                nullptr, nullptr);
  if (!window) return FALSE;
  Bars().Put(window, std::make_unique<MenuBar>(MenuBar{info->hwndParent, items}));
  InvalidateRect(window, nullptr, FALSE);
  info->hwndMB = window;
  return TRUE;
}

HWND SHFindMenuBar(HWND window) {
  if (!window) return nullptr;
  return quorix::shell::Bars().FindWindowWhere(
      [window](const quorix::shell::MenuBar& bar) { return bar.owner == window; });
}
