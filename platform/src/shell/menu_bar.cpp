// The menu bar across the bottom of the screen: a window owned by the program's
// window, its items from a menu resource drawn side by side; a tap on an item
// sends its command to the owner or opens its popup upward. The input panel's
// button at the right end raises and lowers the panel. The owner's bottom is
// kept above the bar, so the bar never covers the owner's client area.
#include <algorithm>

#include "platform/screen.h"
#include "platform/shell.h"
#include "shell/menu_layout.h"
#include "shell/menu_popup.h"
#include "shell/shell_geometry.h"
#include "shell/tap_window.h"
#include "shell/window_states.h"

namespace quorix::shell {
namespace {

constexpr const char16_t* kClassName = u"menu_worker";

// The `pressed` value while the input panel's button is held.
constexpr int kPanelButton = -2;

struct MenuBar {
  static constexpr int kReleased = -1;
  HWND owner;
  MenuItems items;
  bool panelButton;
  int pressed = kReleased;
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

bool PanelUp() {
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  return SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON);
}

// The panel button's rectangle, or an empty one when the bar has none.
RECT PanelButtonOf(HWND window, const MenuBar& bar) {
  if (!bar.panelButton) return RECT{};
  RECT client{};
  GetClientRect(window, &client);
  return InputPanelButtonRect(client.right, client.bottom);
}

// A small keyboard: its outline and two rows of keys.
void DrawKeyboardIcon(controls::Painter& painter, const RECT& box, COLORREF color) {
  int width = ScaleToScreen(16);
  int height = ScaleToScreen(10);
  int left = (box.left + box.right - width) / 2;
  int top = (box.top + box.bottom - height) / 2;
  painter.Frame(RECT{left, top, left + width, top + height}, color);
  int key = std::max(1, ScaleToScreen(2));
  for (int row = 0; row < 2; ++row)
    for (int x = left + key; x + key <= left + width - key; x += 2 * key) {
      int y = top + key + row * 2 * key;
      painter.Fill(RECT{x, y, x + key, y + key}, color);
    }
}

void Paint(HWND window, const MenuBar& bar) {
  controls::Painter painter(window, MenuFont());
  PaintItems(window, painter, bar.items, RectsOf(window, bar), bar.pressed);
  if (!bar.panelButton) return;
  RECT button = PanelButtonOf(window, bar);
  bool lit = bar.pressed == kPanelButton || PanelUp();
  if (lit) painter.Fill(RECT{button.left, button.top + 1, button.right - 1, button.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
  painter.Line(POINT{button.left, button.top}, POINT{button.left, button.bottom}, GetSysColor(COLOR_BTNSHADOW));
  DrawKeyboardIcon(painter, button, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT));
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
  RECT panelButton = PanelButtonOf(window, bar);
  if (PtInRect(&panelButton, point)) {
    SetCapture(window);
    SetPressed(window, bar, kPanelButton);
    return;
  }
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
  if (pressed == kPanelButton) {
    RECT panelButton = PanelButtonOf(window, bar);
    if (PtInRect(&panelButton, point) && IsWindowEnabled(window)) SipShowIM(PanelUp() ? SIPF_OFF : SIPF_ON);
    return;
  }
  std::vector<RECT> rects = RectsOf(window, bar);
  if (pressed < 0 || HitItem(rects, point) != pressed || !IsWindowEnabled(window)) return;
  Activate(window, bar, pressed, rects[pressed]);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MenuBar* bar = Bars().Find(window);
  if (std::optional<LRESULT> answer = HandleTapMessage(window, message, lParam, bar)) return *answer;
  switch (message) {
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_SETTINGCHANGE:
      // The panel button shows whether the panel is up.
      if (wParam == SPI_SETSIPINFO) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY:
      Bars().Take(window);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass() {
  static const bool registered = RegisterShellWindowClass(kClassName, &Procedure);
  (void)registered;
}

// A top-level owner that reaches under the bar ends where the bar begins.
void KeepOwnerAbove(HWND owner, const RECT& bar) {
  if (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) return;
  RECT rect{};
  GetWindowRect(owner, &rect);
  if (rect.top < bar.top && rect.bottom > bar.top)
    MoveWindow(owner, rect.left, rect.top, rect.right - rect.left, bar.top - rect.top, TRUE);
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
  bool panelButton = !(info->dwFlags & SHCMBF_HIDESIPBUTTON);
  Bars().Put(window, std::make_unique<MenuBar>(MenuBar{info->hwndParent, items, panelButton}));
  InvalidateRect(window, nullptr, FALSE);
  if (!(info->dwFlags & SHCMBF_HIDDEN)) KeepOwnerAbove(info->hwndParent, place);
  info->hwndMB = window;
  return TRUE;
}

HWND SHFindMenuBar(HWND window) {
  if (!window) return nullptr;
  return quorix::shell::Bars().FindWindowWhere(
      [window](const quorix::shell::MenuBar& bar) { return bar.owner == window; });
}
