// The control base: the message switch and the notify helpers (see control.h).
#include "controls/control.h"

#include <cstdint>

#include "base/kept_answer.h"
#include "platform/dialogs.h"
#include "windows/window_table.h"

namespace quorix::controls {
namespace {

// Offset of the window's extra bytes that hold the Control pointer. AttachControl fills the slot,
// ControlOf reads it through a per-thread cache, and DetachControl empties it and deletes the
// object.
constexpr int kObjectSlot = 0;

// The control this thread looked up last. A list being filled gets its rows
// one message each, and each would otherwise read the object from the window
// table under the table's lock. It is kept while no window has been removed,
// and goes when its control is attached or detached on this thread.
thread_local KeptAnswer<HWND, Control*> t_lastControl;

// Each half goes through SHORT so that coordinates left of or above the client area stay negative:
// a low word of 0xFFFB gives x = -5, not 65531.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
               static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

}  // namespace

// From here on the window's slot owns the object; release() gives up the pointer, and
// DetachControl takes it back.
void AttachControl(HWND window, std::unique_ptr<Control> control) {
  t_lastControl.ForgetAbout(window);
  SetWindowLongW(window, kObjectSlot, reinterpret_cast<LONG_PTR>(control.release()));
}

Control* ControlOf(HWND window) {
  const std::uint64_t removals = windows::WindowTable::Instance().Removals();
  if (Control* const* kept = t_lastControl.Find(window, removals)) return *kept;
  auto* control = reinterpret_cast<Control*>(GetWindowLongW(window, kObjectSlot));
  // A null result is not kept, so a window asked about before its control is attached is looked up
  // afresh the next time.
  if (control) t_lastControl.Keep(window, removals, control);
  return control;
}

void DetachControl(HWND window) {
  // The control is deleted when this local goes out of scope, after the slot is cleared, so a
  // look-up made from its destructor no longer finds it.
  std::unique_ptr<Control> owned(ControlOf(window));
  // Must follow ControlOf, which may itself have just put this window into the cache.
  t_lastControl.ForgetAbout(window);
  SetWindowLongW(window, kObjectSlot, 0);
}

void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT style) {
  WNDCLASSW description{};
  description.style = style | CS_GLOBALCLASS;
  description.lpfnWndProc = procedure;
  description.cbWndExtra = 4;
  description.lpszClassName = name;
  RegisterClassW(&description);
}

// Turns window messages into calls of the virtual handlers. Key handlers return true when they
// used the key; otherwise the default procedure gets it.
LRESULT Control::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // each control paints its whole client area
    case WM_LBUTTONDOWN:
    // In a class that receives double clicks, the second of two quick taps arrives as this message
    // instead of a button down; both count as a press.
    case WM_LBUTTONDBLCLK:
      OnStylusDown(PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnStylusMove(PointOf(lParam), (wParam & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      OnStylusUp(PointOf(lParam));
      return 0;
    case WM_MOUSEWHEEL:
      // The turn is signed: a high word of 0xFF88 is -120.
      OnWheel(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(wParam))));
      return 0;
    case WM_KEYDOWN:
      return OnKeyDown(static_cast<UINT>(wParam)) ? 0 : DefWindowProcW(window_, message, wParam, lParam);
    case WM_KEYUP:
      return OnKeyUp(static_cast<UINT>(wParam)) ? 0 : DefWindowProcW(window_, message, wParam, lParam);
    case WM_CHAR:
      OnCharacter(static_cast<WCHAR>(wParam));
      return 0;
    case WM_SETFOCUS:
      OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      OnFocus(false);
      return 0;
    case WM_ENABLE:
      OnEnable(wParam != 0);
      return 0;
    case WM_SIZE:
      OnSize(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the text first, so a handler that calls Text() reads the new
      // one.
      LRESULT stored = DefWindowProcW(window_, message, wParam, lParam);
      OnTextChanged(WideView(reinterpret_cast<LPCWSTR>(lParam)));
      return stored;
    }
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      OnFontChanged(LOWORD(static_cast<DWORD_PTR>(lParam)) != 0);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_CAPTURECHANGED:
      OnCaptureLost();
      return 0;
    case WM_GETDLGCODE: {
      // lParam is null when the question is general rather than about one message; then only
      // DialogCode() answers.
      const MSG* asked = reinterpret_cast<const MSG*>(lParam);
      const bool wanted = asked && asked->message == WM_KEYDOWN && WantsDialogKey(static_cast<UINT>(asked->wParam));
      return DialogCode() | (wanted ? DLGC_WANTMESSAGE : 0);
    }
    case WM_COMMAND:
      OnChildCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      if (auto answer = OnChildNotify(*reinterpret_cast<NMHDR*>(lParam))) return *answer;
      return 0;
    default:
      // An answer holding 0 still counts as handled; only an empty optional reaches the default
      // procedure.
      if (auto answer = OnClassMessage(message, wParam, lParam)) return *answer;
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

WideString Control::Text() const {
  int length = GetWindowTextLengthW(window_);
  // One unit more than the length, for the terminator: five letters need six units, and the resize
  // to the copied count drops the sixth.
  WideString text(static_cast<std::size_t>(length) + 1, u'\0');
  int copied = GetWindowTextW(window_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

RECT Control::ClientRect() const {
  RECT client{};
  GetClientRect(window_, &client);
  return client;
}

// Sent, not posted, so the parent has dealt with the notification by the time this returns. The id
// travels in the low word, cut to 16 bits, and the code in the high word.
void Control::NotifyCommand(WORD code) const {
  HWND parent = Parent();
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(Id()), code), reinterpret_cast<LPARAM>(window_));
}

// The header may be the start of a larger notification structure; its three fields are filled in
// here, and the parent gets the caller's own object, not a copy.
LRESULT Control::Notify(NMHDR& header, UINT code) const {
  header.hwndFrom = window_;
  header.idFrom = static_cast<UINT_PTR>(Id());
  header.code = code;
  HWND parent = Parent();
  return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

COLORREF Control::BackgroundFromParent(UINT ctlColorMessage, HDC dc) const {
  HWND parent = Parent();
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(window_)))
                        : nullptr;
  // No parent, or a parent that returned no brush: the system window colour stands in.
  if (!brush) return GetSysColor(COLOR_WINDOW);
  // The brush's colour: fill one pixel of a memory context and read it back.
  HDC memory = CreateCompatibleDC(dc);
  RECT pixel{0, 0, 1, 1};
  FillRect(memory, &pixel, brush);
  COLORREF color = GetPixel(memory, 0, 0);
  DeleteDC(memory);
  return color == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : color;
}

}  // namespace quorix::controls
