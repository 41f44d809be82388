// The platform's default window procedure: decodes each message once and
// hands it to the default behaviour it stands for.
#include "gdi/gdi_object.h"
#include "platform/errors.h"
#include "windows/default_handlers.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// Supplies what a window gets when its own procedure leaves a message alone: a frame, a
// background, follow-up move and size messages, focus on activation and control colours.
// DefWindowProcW unpacks the parameters and calls one helper for each such job. The helpers read
// styles and the class brush from the window table under its lock, then draw or send messages
// after letting it go. Measuring and drawing the frame both start from FrameOf, which keeps the
// client area clear of the edges.
constexpr COLORREF kBorderColor = RGB(0, 0, 0);
constexpr COLORREF kEdgeShadow = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kEdgeLight = RGB(0xFF, 0xFF, 0xFF);

struct Frame {
  bool border = false;      // WS_BORDER: one black pixel
  bool clientEdge = false;  // WS_EX_CLIENTEDGE: a sunken edge of two pixels
};

// Copies the two style bits out so that callers can draw without holding the table lock. An
// unknown window gives a frame with neither edge.
Frame FrameOf(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) return {};
  return Frame{(found->style & WS_BORDER) != 0, (found->exStyle & WS_EX_CLIENTEDGE) != 0};
}

LRESULT CalculateClientArea(HWND window, RECT* proposal) {
  if (!proposal) return 0;
  Frame frame = FrameOf(window);
  // The inset must equal the number of one-pixel rings DrawFrame paints. With both styles it is 1
  // + 2 = 3, so a 100 by 50 window keeps a client area of 94 by 44.
  int inset = (frame.border ? 1 : 0) + (frame.clientEdge ? 2 : 0);
  InflateRect(proposal, -inset, -inset);
  // A window smaller than its frame would come out inverted: a width of 4 with inset 3 gives left
  // 3 and right 1. Right is pulled back to 3, leaving an empty width instead of a negative one.
  if (proposal->right < proposal->left) proposal->right = proposal->left;
  if (proposal->bottom < proposal->top) proposal->bottom = proposal->top;
  return 0;
}

void DrawFrame(HWND window) {
  Frame frame = FrameOf(window);
  if (!frame.border && !frame.clientEdge) return;
  RECT box;
  GetWindowRect(window, &box);
  // A window DC has its origin at the window's corner, so the screen rectangle is shifted to start
  // at 0, 0.
  OffsetRect(&box, -box.left, -box.top);
  HDC dc = GetWindowDC(window);
  // Paints one ring a pixel wide, then shrinks the box so that the next call nests inside it. The
  // bottom and right lines come last and therefore own the corners they share with the top and
  // left lines.
  auto edge = [&](COLORREF topLeft, COLORREF bottomRight) {
    HBRUSH first = CreateSolidBrush(topLeft);
    HBRUSH second = CreateSolidBrush(bottomRight);
    RECT line{box.left, box.top, box.right, box.top + 1};
    FillRect(dc, &line, first);
    line = RECT{box.left, box.top, box.left + 1, box.bottom};
    FillRect(dc, &line, first);
    line = RECT{box.left, box.bottom - 1, box.right, box.bottom};
    FillRect(dc, &line, second);
    line = RECT{box.right - 1, box.top, box.right, box.bottom};
    FillRect(dc, &line, second);
    DeleteObject(first);
    DeleteObject(second);
    InflateRect(&box, -1, -1);
  };
  if (frame.border) edge(kBorderColor, kBorderColor);
  if (frame.clientEdge) {
    edge(kEdgeShadow, kEdgeLight);
    edge(kBorderColor, RGB(0xE0, 0xE0, 0xE0));
  }
  ReleaseDC(window, dc);
}

LRESULT EraseBackground(HWND window, HDC dc) {
  HBRUSH brush = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) return 0;
    brush = found->windowClass->description.hbrBackground;
  }
  // Returning 0 reports that the background was not erased, which leaves the job to whoever paints
  // the window.
  if (!brush || !gdi::ResolveBrush(brush)) return 0;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, brush);
  return 1;
}

LRESULT Paint(HWND window) {
  PAINTSTRUCT paint;
  // Nothing is drawn, but the BeginPaint and EndPaint pair marks the update region as handled;
  // without it the window would keep being asked to paint.
  if (BeginPaint(window, &paint)) EndPaint(window, &paint);
  return 0;
}

LRESULT PositionChanged(HWND window, const WINDOWPOS* position) {
  if (!position) return 0;
  RECT client;
  GetClientRect(window, &client);
  if (!(position->flags & SWP_NOMOVE)) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // GetParent also returns the owner of a popup, so the WS_CHILD test is needed: a child reports
    // its position in the parent's client coordinates, other windows in screen coordinates.
    if (HWND parent = GetParent(window); parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
      ScreenToClient(parent, &origin);
    SendMessageW(window, WM_MOVE, 0, MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  }
  if (!(position->flags & SWP_NOSIZE))
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  return 0;
}

LRESULT Activated(HWND window, WORD state) {
  // This does not loop back into activation: ActivateWindow records the new active window before
  // sending WM_ACTIVATE, so SetFocus finds it active already.
  if (state != WA_INACTIVE) SetFocus(window);
  return 0;
}

LRESULT ControlColor(HDC dc) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace
}  // namespace quorix::windows

using namespace quorix::windows;

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCCALCSIZE:
      return CalculateClientArea(window, reinterpret_cast<RECT*>(lParam));
    case WM_NCPAINT:
      DrawFrame(window);
      return 0;
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      return Paint(window);
    case WM_CLOSE:
      // Closing destroys the window by default; a window that wants to ask first has to handle
      // WM_CLOSE itself.
      DestroyWindow(window);
      return 0;
    case WM_WINDOWPOSCHANGED:
      return PositionChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ACTIVATE:
      return Activated(window, LOWORD(wParam));
    case WM_SETTEXT:
      return StoreWindowText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return CopyWindowText(window, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return WindowTextLength(window);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColor(reinterpret_cast<HDC>(wParam));
    default:
      return 0;
  }
}
