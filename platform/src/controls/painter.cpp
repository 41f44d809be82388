// The controls' RAII painter and text measuring (see painter.h).
#include "controls/painter.h"

#include <vector>

namespace quorix::controls {
namespace {

// Draws for the controls through GDI and measures text in their fonts. A Painter saves the device
// context's state when made and restores it when destroyed, so the font, the background mode and
// whatever a control changes through Dc() end with the pass. Measuring needs no paint pass:
// MeasuringDc borrows the screen's context for the length of one call. Both ways take a null font
// as the stock GUI font, so text is measured in the font it is drawn in.
HFONT OrDefault(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// A screen device context for measuring, released on every path.
class MeasuringDc {
 public:
  explicit MeasuringDc(HFONT font) : dc_(GetDC(nullptr)) { old_ = SelectObject(dc_, OrDefault(font)); }
  ~MeasuringDc() {
    SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

Painter::Painter(HWND window, HFONT font) : window_(window) {
  dc_ = BeginPaint(window, &paint_);
  GetClientRect(window, &client_);
  saved_ = SaveDC(dc_);
  SelectObject(dc_, OrDefault(font));
  SetBkMode(dc_, TRANSPARENT);
}

Painter::Painter(HDC dc, HFONT font) : dc_(dc) {
  GetClipBox(dc, &client_);
  saved_ = SaveDC(dc_);
  SelectObject(dc_, OrDefault(font));
  SetBkMode(dc_, TRANSPARENT);
}

Painter::~Painter() {
  // Restoring also deselects the control's font, and it must come before EndPaint, which gives up
  // the context. Without a window_ the context belongs to someone else and is only restored.
  RestoreDC(dc_, saved_);
  if (window_) EndPaint(window_, &paint_);
}

void Painter::Fill(const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc_, &rect, brush);
  DeleteObject(brush);
}

void Painter::Frame(const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc_, &rect, brush);
  DeleteObject(brush);
}

void Painter::Line(POINT from, POINT to, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc_, pen);
  MoveToEx(dc_, from.x, from.y, nullptr);
  LineTo(dc_, to.x, to.y);
  SelectObject(dc_, old);
  DeleteObject(pen);
}

void Painter::Text(WideStringView text, RECT box, UINT flags, COLORREF color) {
  if (text.empty()) return;
  COLORREF old = SetTextColor(dc_, color);
  WideString copy(text);
  DrawTextW(dc_, copy.c_str(), static_cast<int>(copy.size()), &box, flags);
  SetTextColor(dc_, old);
}

void Painter::Arrow(const RECT& box, bool down, COLORREF color) {
  // The forced odd width makes the rows shrink by one pixel a side down to a one-pixel tip: a box
  // 16 wide gives 8 | 1 = 9, a height of 5 and rows of 9, 7, 5, 3 and 1.
  int width = std::max<int>(3, (box.right - box.left) / 2) | 1;
  int height = (width + 1) / 2;
  int left = box.left + (box.right - box.left - width) / 2;
  int top = box.top + (box.bottom - box.top - height) / 2;
  for (int row = 0; row < height; ++row) {
    int inset = down ? row : height - 1 - row;
    RECT line{left + inset, top + row, left + width - inset, top + row + 1};
    Fill(line, color);
  }
}

std::vector<int> CaretOffsets(HFONT font, WideStringView text) {
  // Entry 0 stays 0, the caret before the first character; the call below fills in the running
  // widths from entry 1 on.
  std::vector<int> offsets(text.size() + 1, 0);
  if (text.empty()) return offsets;
  MeasuringDc measuring(font);
  WideString copy(text);
  SIZE size{};
  int fit = 0;
  GetTextExtentExPointW(measuring.Dc(), copy.c_str(), static_cast<int>(copy.size()), 0x7FFFFFFF, &fit,
                        offsets.data() + 1, &size);
  return offsets;
}

SIZE MeasureText(HFONT font, WideStringView text) {
  MeasuringDc measuring(font);
  // Empty text is measured as "Ag" so that the height is still that of a line; the width is zeroed
  // afterwards.
  WideString copy(text.empty() ? WideStringView(u"Ag") : text);
  SIZE size{};
  GetTextExtentPoint32W(measuring.Dc(), copy.c_str(), static_cast<int>(copy.size()), &size);
  if (text.empty()) size.cx = 0;
  return size;
}

int LineHeight(HFONT font) {
  MeasuringDc measuring(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring.Dc(), &metrics);
  return metrics.tmHeight;
}

}  // namespace quorix::controls
