// The drawn input panel (see input_panel_window.h).
#include "shell/input_panel_window.h"


#include "controls/painter.h"
#include "platform/display.h"
#include "shell/keyboard_layout.h"
#include "shell/menu_layout.h"
#include "shell/shell_geometry.h"
#include "shell/tap_window.h"
#include "shell/window_states.h"

namespace quorix::shell {
namespace {

// The platform's class name for its input panel window.
constexpr const char16_t* kClassName = u"SipWndClass";

// State of one open panel, filed under its window handle. `pressed` is an index into `keys`, or
// kReleased while no key is held; `shifted` is the latch that the next key other than shift
// clears.
struct Panel {
  static constexpr int kReleased = -1;
  std::vector<PanelKey> keys;
  int pressed = kReleased;
  bool shifted = false;
};

WindowStates<Panel>& Panels() {
  static WindowStates<Panel> panels;
  return panels;
}

void SendKey(InputEvent::Kind kind, UINT key) {
  InputEvent event;
  event.kind = kind;
  event.key = key;
  ActiveDisplay().Inject(event);
}

// A key goes in through the display's input, as a hardware keyboard's would.
void Press(HWND window, Panel& panel, const PanelKey& key) {
  if (key.kind == PanelKeyKind::Shift) {
    panel.shifted = !panel.shifted;
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  // Only letters are sent with shift. Space, enter and backspace go out plain, yet they clear the
  // latch below all the same.
  bool shift = panel.shifted && key.kind == PanelKeyKind::Letter;
  // Shift encloses the letter as on a real keyboard: a latched q sends shift down, Q down, Q up,
  // shift up. Without the final key up, shift would stay held for later input.
  if (shift) SendKey(InputEvent::Kind::KeyDown, VK_SHIFT);
  SendKey(InputEvent::Kind::KeyDown, VirtualKeyOf(key));
  SendKey(InputEvent::Kind::KeyUp, VirtualKeyOf(key));
  if (shift) SendKey(InputEvent::Kind::KeyUp, VK_SHIFT);
  if (panel.shifted) {
    panel.shifted = false;
    InvalidateRect(window, nullptr, FALSE);
  }
}


void OnStylusDown(HWND window, Panel& panel, POINT point) {
  int hit = KeyAt(panel.keys, point);
  if (hit < 0) return;
  SetCapture(window);
  SetPressed(window, panel, hit);
}

void OnStylusUp(HWND window, Panel& panel, POINT point) {
  // Kept before the release and reset below, which clear panel.pressed.
  int pressed = panel.pressed;
  if (GetCapture() == window) ReleaseCapture();
  SetPressed(window, panel, -1);
  // The stylus must lift on the key it went down on; going down on q and lifting on w sends
  // nothing.
  if (pressed >= 0 && KeyAt(panel.keys, point) == pressed) Press(window, panel, panel.keys[static_cast<std::size_t>(pressed)]);
}

void Paint(HWND window, const Panel& panel) {
  controls::Painter painter(window, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  painter.Fill(painter.Client(), GetSysColor(COLOR_BTNFACE));
  for (std::size_t index = 0; index < panel.keys.size(); ++index) {
    const PanelKey& key = panel.keys[index];
    RECT face = key.rect;
    // Only the drawn face shrinks, leaving a two-pixel gap between neighbours. KeyAt tests the
    // full rectangle, so a tap in the gap still hits a key.
    InflateRect(&face, -1, -1);
    // Shift stays lit after the stylus lifts, for as long as it is latched.
    bool lit = static_cast<int>(index) == panel.pressed || (key.kind == PanelKeyKind::Shift && panel.shifted);
    painter.Fill(face, lit ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF));
    painter.Frame(face, GetSysColor(COLOR_BTNSHADOW));
    painter.Text(LabelOf(key, panel.shifted), face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                 lit ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0));
  }
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until OpenInputPanelWindow has stored the record, so also for the messages sent during
  // creation.
  Panel* panel = Panels().Find(window);
  if (std::optional<LRESULT> answer = HandleTapMessage(window, message, lParam, panel)) return *answer;
  switch (message) {
    case WM_NCDESTROY:
      Panels().Take(window);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass() {
  static const bool registered = RegisterShellWindowClass(kClassName, &Procedure);
  (void)registered;
}

}  // namespace

HWND OpenInputPanelWindow() {
  EnsureClass();
  RECT place = InputPanelRect();
  // Key rectangles are in client coordinates, so the layout needs the panel's size but not its
  // place on the screen.
  SIZE size{place.right - place.left, place.bottom - place.top};
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP,
                                place.left, place.top, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  Panels().Put(window, std::make_unique<Panel>(Panel{KeyboardLayout(size)}));
  ShowWindow(window, SW_SHOWNA);
  return window;
}

void CloseInputPanelWindow(HWND panel) {
  if (!IsWindow(panel)) return;
  // DestroyWindow works only on the thread that created the window. From another thread WM_CLOSE
  // is posted instead, and the call returns before the panel is gone.
  if (GetWindowThreadProcessId(panel, nullptr) == GetCurrentThreadId()) DestroyWindow(panel);
  else PostMessageW(panel, WM_CLOSE, 0, 0);
}

}  // namespace quorix::shell
