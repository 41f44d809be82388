// The done button in the navigation bar (see done_button.h).
#include "shell/done_button.h"

#include "controls/painter.h"
#include "dialogs/dialog_state.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "shell/menu_layout.h"
#include "shell/shell_geometry.h"
#include "shell/tap_window.h"
#include "shell/window_states.h"

namespace quorix::shell {
namespace {

// Shows a dialog's done button as a popup window of its own and turns a completed tap into an IDOK
// command. AddDoneButton creates the window and files a DoneButton record under its handle.
// Procedure looks that record up for each message, offers the message to HandleTapMessage first,
// and drops the record when the window goes. Paint takes its colours from the pressed state that
// the stylus handlers and mouse moves set.
constexpr const char16_t* kClassName = u"QuorixDoneButton";
// The navigation bar's blue, so the button sits in the bar.
constexpr COLORREF kBarColor = RGB(0x00, 0x30, 0x98);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

struct DoneButton {
  static constexpr bool kReleased = false;
  HWND dialog;
  bool pressed = kReleased;
};

WindowStates<DoneButton>& Buttons() {
  static WindowStates<DoneButton> buttons;
  return buttons;
}

bool Inside(HWND window, POINT point) {
  RECT client{};
  GetClientRect(window, &client);
  return PtInRect(&client, point) != FALSE;
}

void Paint(HWND window, const DoneButton& button) {
  LOGFONTW description{};
  description.lfHeight = -ScaleToScreen(11);
  description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&description);
  {
    controls::Painter painter(window, font);
    painter.Fill(painter.Client(), kBarColor);
    RECT face = painter.Client();
    InflateRect(&face, -ScaleToScreen(3), -ScaleToScreen(4));
    if (button.pressed) painter.Fill(face, kWhite);
    painter.Frame(face, kWhite);
    painter.Text(u"ok", face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, button.pressed ? kBarColor : kWhite);
  }
  // The inner block has destroyed the painter by now, so the font is not deleted while the painter
  // still holds it.
  DeleteObject(font);
}

void OnStylusDown(HWND window, DoneButton& button, POINT) {
  SetCapture(window);
  SetPressed(window, button, true);
}

void OnStylusUp(HWND window, DoneButton& button, POINT point) {
  // Worked out before the capture is released and the state reset, because pressed is false
  // afterwards and no tap would count.
  bool clicked = button.pressed && Inside(window, point);
  if (GetCapture() == window) ReleaseCapture();
  SetPressed(window, button, false);
  // Posted, so the dialog ends in its own loop, not inside the button's tap.
  if (clicked) PostMessageW(button.dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DoneButton* button = Buttons().Find(window);
  if (std::optional<LRESULT> answer = HandleTapMessage(window, message, lParam, button)) return *answer;
  switch (message) {
    case WM_MOUSEMOVE:
      // While the stylus is held, sliding off the button shows it released and sliding back
      // presses it again, so lifting outside cancels the tap.
      if (button && GetCapture() == window) SetPressed(window, *button, Inside(window, MousePoint(lParam)));
      return 0;
    case WM_NCDESTROY:
      // The last message of the window, so nothing needs the record after it.
      Buttons().Take(window);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass() {
  static const bool registered = RegisterShellWindowClass(kClassName, &Procedure);
  (void)registered;
}

}  // namespace

HWND FindDoneButton(HWND dialog) {
  if (!dialog) return nullptr;
  return Buttons().FindWindowWhere([dialog](const DoneButton& button) { return button.dialog == dialog; });
}

HWND AddDoneButton(HWND dialog) {
  if (HWND existing = FindDoneButton(dialog)) return existing;
  EnsureClass();
  RECT place = DoneButtonRect();
  // For a WS_POPUP window the parent argument names the owner, and the system destroys owned
  // windows along with their owner.
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, u"ok", WS_POPUP,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                                nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  // Messages sent during CreateWindowExW arrive before this record exists, which is why Procedure
  // must cope with a null button.
  Buttons().Put(window, std::make_unique<DoneButton>(DoneButton{dialog}));
  if (dialogs::DialogState* state = dialogs::StateOf(dialog)) state->hasDoneButton = true;
  // Shown only now that the record is in place, and without activation, so the dialog stays the
  // active window.
  ShowWindow(window, SW_SHOWNA);
  return window;
}

}  // namespace quorix::shell
