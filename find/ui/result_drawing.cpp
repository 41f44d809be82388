// Drawing of the results list's rows (see result_drawing.h).
#include "find/ui/result_drawing.h"

#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/ui/results_list.h"
#include "platform/gdi.h"
#include "platform/image_list.h"

namespace {

constexpr WideStringView Ellipsis = u"...";

// Logical heights of a row's second line and widths of the icon column and of
// a message row's indent.
constexpr int SecondLineHeight = 16;
constexpr int IconColumnWidth = 20;
constexpr int MessageIndent = 5;

// Selects a font into a device context for the lifetime of the object; a null
// font leaves the context's own font in place.
class SelectedFont {
 public:
  SelectedFont(HDC dc, HFONT font) : dc_(dc), previous_(font ? SelectObject(dc, font) : nullptr) {}
  ~SelectedFont() {
    if (previous_) SelectObject(dc_, previous_);
  }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Black text on whatever the row was filled with, for the lifetime of the
// object.
class RowTextColors {
 public:
  explicit RowTextColors(HDC dc)
      : dc_(dc), mode_(SetBkMode(dc, TRANSPARENT)), color_(SetTextColor(dc, RGB(0, 0, 0))) {}
  ~RowTextColors() {
    SetTextColor(dc_, color_);
    if (mode_) SetBkMode(dc_, mode_);
  }
  RowTextColors(const RowTextColors&) = delete;
  RowTextColors& operator=(const RowTextColors&) = delete;

 private:
  HDC dc_;
  int mode_;
  COLORREF color_;
};

LONG TextWidth(HDC dc, WideStringView text) {
  SIZE size{};
  if (!GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

void DrawRecordRow(HDC dc, const FindResult& result, const RECT& inner, const RECT& row) {
  const DpiMetrics& dpi = Dpi();
  if (Drawing().itemIcons)
    ImageList_Draw(Drawing().itemIcons, static_cast<int>(result.kind), dc, inner.left, inner.top, ILD_TRANSPARENT);
  SelectedFont bold(dc, Drawing().boldFont);
  const LONG textLeft = inner.left + dpi.scaleX(IconColumnWidth);
  const LONG secondLineTop = inner.top + dpi.scaleY(SecondLineHeight);
  DrawResultText(dc, result.description,
                 RECT{textLeft, inner.top, inner.right, inner.bottom - dpi.scaleY(SecondLineHeight)});
  if (!result.label.empty()) DrawResultText(dc, result.label, RECT{textLeft, secondLineTop, inner.right, inner.bottom});
  // The detail starts in the right half of the list as a whole, whatever the
  // row's own left edge; it is drawn last so that it covers a long label.
  if (!result.detail.empty())
    DrawResultText(dc, result.detail,
                   RECT{dpi.scaleX(IconColumnWidth) + (inner.right - inner.left) / 2, secondLineTop, inner.right,
                        inner.bottom});
  const LONG separator = row.bottom - dpi.scaleY(1);
  MoveToEx(dc, row.left, separator, nullptr);
  LineTo(dc, row.right, separator);
}

void DrawMessageRow(HDC dc, const FindResult& result, const RECT& inner) {
  const DpiMetrics& dpi = Dpi();
  SelectedFont bold(dc, Drawing().boldFont);
  RECT box{inner.left + dpi.scaleX(MessageIndent), inner.top, inner.right,
           inner.bottom - dpi.scaleY(SecondLineHeight)};
  DrawTextW(dc, result.description.c_str(), static_cast<int>(result.description.size()), &box,
            DT_VCENTER | DT_NOCLIP);
}

}  // namespace

LRESULT AnswerResultsCustomDraw(HWND list, const NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      DrawResultRow(list, draw.nmcd.hdc, static_cast<int>(draw.nmcd.dwItemSpec));
      return CDRF_SKIPDEFAULT;
    default: return 0;
  }
}

void DrawResultRow(HWND list, HDC dc, int index) {
  RECT row{};
  if (!ListView_GetItemRect(list, index, &row, LVIR_BOUNDS)) return;
  const bool lit = ListView_GetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED) != 0;
  FillRow(dc, row, lit ? SelectedRowColor : RowColor);

  const FindResult* result = RowResult(list, index);
  if (!result) return;
  const DpiMetrics& dpi = Dpi();
  const RECT inner{row.left + dpi.scaleX(1), row.top + dpi.scaleY(1), row.right, row.bottom};
  RowTextColors colors(dc);
  if (static_cast<int>(result->kind) < 0)
    DrawMessageRow(dc, *result, inner);
  else
    DrawRecordRow(dc, *result, inner, row);
}

void FillRow(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  const DpiMetrics& dpi = Dpi();
  const RECT grown{rect.left, rect.top, rect.right + dpi.scaleX(1), rect.bottom + dpi.scaleY(1)};
  FillRect(dc, &grown, brush);
  DeleteObject(brush);
}

WideString ShortenResultText(WideStringView text, LONG width, const std::function<LONG(WideStringView)>& measure) {
  if (text.empty() || measure(text) <= width) return WideString(text);
  const LONG ellipsis = measure(Ellipsis);
  // The longest shorter prefix that fits with the ellipsis, at least one
  // character. A prefix is never wider than a longer one, so halving the
  // candidates finds the length that removing one character at a time would
  // stop at, with a few measurements instead of one per removed character.
  std::size_t kept = 1;
  std::size_t longest = text.size() - 1;
  while (kept < longest) {
    const std::size_t middle = kept + (longest - kept + 1) / 2;
    if (measure(text.substr(0, middle)) + ellipsis <= width)
      kept = middle;
    else
      longest = middle - 1;
  }
  WideString shortened(text.substr(0, kept));
  shortened += Ellipsis;
  return shortened;
}

void DrawResultText(HDC dc, WideStringView text, const RECT& box) {
  WideString shown;
  {
    SelectedFont bold(dc, Drawing().boldFont);
    shown = ShortenResultText(text, box.right - box.left, [dc](WideStringView part) { return TextWidth(dc, part); });
  }
  RECT drawn = box;
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &drawn, DT_NOPREFIX | DT_VCENTER);
}
