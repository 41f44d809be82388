// A top-level window for drawing tests: its paint handler runs whatever drawing
// the test sets, on a white background; the result is read from the screen.
#pragma once

#include <functional>

#include "headless_test_support.h"

namespace quorix::testing {

class PaintedWindowTest : public HeadlessTest {
 protected:
  using Drawing = std::function<void(HDC dc)>;

  // Shows a window that draws `drawing`, runs the paint pass and composes the screen.
  void Paint(Drawing drawing) {
    drawing_ = std::move(drawing);
    if (!window_) {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &PaintedWindowTest::Procedure;
      windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      windowClass.lpszClassName = u"PaintedWindow";
      RegisterClassW(&windowClass);
      window_ = CreateWindowExW(0, u"PaintedWindow", u"Paint", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    InvalidateRect(window_, nullptr, TRUE);
    PumpMessagesUntilIdle();
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    HeadlessTest::TearDown();
  }

  // The screen pixel at a point of the window's client area.
  COLORREF Pixel(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(window_, &point);
    return ScreenPixel(point.x, point.y);
  }

  // The bounding box (client coordinates) of pixels that are not white within an area.
  RECT InkBox(const RECT& area) const {
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (Pixel(x, y) != RGB(255, 255, 255)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }

  HWND window_ = nullptr;

 private:
  static inline Drawing drawing_;
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (drawing_) drawing_(dc);
      EndPaint(window, &paint);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

// A font for tests: Tahoma (or its fallback) at a character height in pixels.
inline HFONT MakeFont(LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW description{};
  description.lfHeight = height;
  description.lfWeight = weight;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), description.lfFaceName);
  return CreateFontIndirectW(&description);
}

}  // namespace quorix::testing
