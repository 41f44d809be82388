// Drawing for the controls: an RAII painter over one paint pass (BeginPaint to
// EndPaint, the device context's state saved and restored, the control's font
// selected) with the few drawing steps the controls share.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/gdi.h"
#include "platform/wide_string.h"
#include "platform/windows.h"

namespace quorix::controls {

class Painter {
 public:
  // Paints `window` (a WM_PAINT pass) with `font` selected (null: the stock GUI font).
  Painter(HWND window, HFONT font);
  // Draws into a device context someone else owns (e.g. a print of a row), with `font`.
  Painter(HDC dc, HFONT font);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  HDC Dc() const { return dc_; }
  const RECT& Client() const { return client_; }
  // What this pass must paint: the bounds of what was invalidated for a
  // WM_PAINT pass, the clip box of a context someone else owns.
  const RECT& PaintArea() const { return window_ ? paint_.rcPaint : client_; }

  void Fill(const RECT& rect, COLORREF color);
  void Frame(const RECT& rect, COLORREF color);
  void Line(POINT from, POINT to, COLORREF color);
  // Text in a box with DrawTextW flags, in `color`, transparent background.
  void Text(WideStringView text, RECT box, UINT flags, COLORREF color);
  // A small filled triangle pointing down (drop-down arrows) or up.
  void Arrow(const RECT& box, bool down, COLORREF color);

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  int saved_ = 0;
  RECT client_{};
  PAINTSTRUCT paint_{};
};

// The width of text in a font, and the pixel offset of each caret position
// (offsets.size() == text.size() + 1).
std::vector<int> CaretOffsets(HFONT font, WideStringView text);
SIZE MeasureText(HFONT font, WideStringView text);
// The line height of a font.
int LineHeight(HFONT font);

}  // namespace quorix::controls
