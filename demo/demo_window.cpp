// The demo window (see demo_window.h).
#include "demo_window.h"

#include <string>

#include "platform/gdi.h"
#include "platform/screen.h"

namespace demo {
namespace {

// Runs the demo window from class registration to shutdown. Register must succeed before Create,
// whose WM_CREATE message makes the DemoWindow object and stores its pointer in the window's user
// data. Procedure fetches that pointer for each message and passes taps, characters and keys to
// members that change taps_ or typed_ and invalidate the window. OnPaint then redraws everything
// from those two. WM_DESTROY deletes the object and ends the message loop.
constexpr int kMarksBitmap = 300;
constexpr COLORREF kMaskGreen = RGB(0, 255, 0);
constexpr std::size_t kMaxTaps = 24;

HFONT MakeFont(int points, LONG weight) {
  LOGFONTW description{};
  // A negative height asks for the character height without internal leading. At 96 dpi, 10 points
  // give -(960) / 72 = -13.
  description.lfHeight = -(points * quorix::ScreenDpi()) / 72;
  description.lfWeight = weight;
  const char16_t face[] = u"Tahoma";
  // The copied range includes the terminating zero.
  std::copy(std::begin(face), std::end(face), description.lfFaceName);
  return CreateFontIndirectW(&description);
}

// Null until WM_CREATE has stored the object, and again after WM_DESTROY, so Procedure tests it
// before each member call.
DemoWindow* Self(HWND window) { return reinterpret_cast<DemoWindow*>(GetWindowLongW(window, GWL_USERDATA)); }

}  // namespace

bool DemoWindow::Register(HINSTANCE instance) {
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &DemoWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kClassName;
  return RegisterClassW(&windowClass) != 0;
}

HWND DemoWindow::Create(HINSTANCE instance) {
  return CreateWindowExW(0, kClassName, u"Quorix demo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, instance, instance);
}

DemoWindow::DemoWindow(HWND window) : window_(window) {
  instance_ = reinterpret_cast<HINSTANCE>(GetWindowLongW(window, GWL_HINSTANCE));
  headingFont_ = MakeFont(10, FW_BOLD);
  bodyFont_ = MakeFont(8, FW_NORMAL);
  // Cuts the bitmap into images 16 pixels wide, with pure green as the transparent colour. On
  // failure marks_ is null and taps are counted but not drawn.
  marks_ = ImageList_LoadImage(instance_, MAKEINTRESOURCEW(kMarksBitmap), 16, 0, kMaskGreen, IMAGE_BITMAP, 0);
}

DemoWindow::~DemoWindow() {
  if (marks_) ImageList_Destroy(marks_);
  // OnPaint puts the previous font back before it returns, so neither font is still selected in a
  // device context here.
  DeleteObject(headingFont_);
  DeleteObject(bodyFont_);
}

LRESULT DemoWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DemoWindow* self = Self(window);
  switch (message) {
    case WM_CREATE:
      SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new DemoWindow(window)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even without an object: they validate the window, which would
      // otherwise keep receiving WM_PAINT.
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      if (self) self->OnPaint(dc, client);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The casts to SHORT keep the sign, as client coordinates can be negative.
      if (self) self->OnTap(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_CHAR:
      if (self) self->OnCharacter(static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (self) self->OnKey(static_cast<UINT>(wParam));
      return 0;
    case WM_DESTROY:
      delete self;
      // Messages still arrive after WM_DESTROY, so the stored pointer is cleared once the object
      // is gone.
      SetWindowLongW(window, GWL_USERDATA, 0);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void DemoWindow::OnPaint(HDC dc, const RECT& client) {
  int margin = quorix::ScaleToScreen(6);
  HGDIOBJ previousFont = SelectObject(dc, headingFont_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0x30, 0x98));
  RECT heading{client.left + margin, client.top + margin, client.right - margin, client.top + quorix::ScaleToScreen(30)};
  DrawTextW(dc, u"Quorix window system", -1, &heading, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  SelectObject(dc, bodyFont_);
  SetTextColor(dc, RGB(0, 0, 0));
  // Each area starts from the bottom of the one above, so changing one height moves everything
  // below it.
  RECT body{heading.left, heading.bottom, heading.right, heading.bottom + quorix::ScaleToScreen(48)};
  DrawTextW(dc, u"Tap anywhere to leave a mark; type to write here. Esc clears.", -1, &body, DT_LEFT | DT_WORDBREAK);

  WideString count = u"Taps: " + Utf8ToWide(std::to_string(taps_.size()));
  RECT counter{heading.left, body.bottom, heading.right, body.bottom + quorix::ScaleToScreen(18)};
  DrawTextW(dc, count.c_str(), -1, &counter, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);

  HPEN line = CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0xC0));
  HGDIOBJ previousPen = SelectObject(dc, line);
  MoveToEx(dc, client.left + margin, counter.bottom + 2, nullptr);
  LineTo(dc, client.right - margin, counter.bottom + 2);
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, previousPen);
  DeleteObject(line);

  RECT typed{heading.left, counter.bottom + 6, heading.right, counter.bottom + quorix::ScaleToScreen(40)};
  HBRUSH field = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF8));
  FillRect(dc, &typed, field);
  DeleteObject(field);
  InflateRect(&typed, -2, 0);
  DrawTextW(dc, typed_.empty() ? u"(nothing typed yet)" : typed_.c_str(), -1, &typed,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previousFont);

  // Images 0 and 1 alternate by position in the list. Subtracting 8 centres the 16-pixel image: a
  // tap at (100, 60) is drawn from (92, 52).
  for (std::size_t index = 0; index < taps_.size() && marks_; ++index)
    ImageList_Draw(marks_, static_cast<int>(index % 2), dc, taps_[index].x - 8, taps_[index].y - 8, ILD_TRANSPARENT);
}

void DemoWindow::OnTap(POINT point) {
  // At 24 taps the oldest makes room. The others move down one place, so their images swap at the
  // next paint.
  if (taps_.size() == kMaxTaps) taps_.erase(taps_.begin());
  taps_.push_back(point);
  // TRUE erases the background first; the text is drawn transparently and would otherwise pile up
  // on the old picture.
  InvalidateRect(window_, nullptr, TRUE);
}

void DemoWindow::OnCharacter(WCHAR character) {
  // 8 is Backspace. Other control characters are not stored, which also keeps out the character
  // that Escape sends after its key message.
  if (character == 8) {
    if (!typed_.empty()) typed_.pop_back();
  } else if (character >= 0x20) {
    typed_.push_back(character);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void DemoWindow::OnKey(UINT key) {
  if (key != VK_ESCAPE) return;
  taps_.clear();
  typed_.clear();
  InvalidateRect(window_, nullptr, TRUE);
}

}  // namespace demo
