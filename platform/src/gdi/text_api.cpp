// The platform's text operations on device contexts: DrawTextW with its
// format flags, ExtTextOutW, text extents and font metrics.
#include <algorithm>

#include "gdi/device_context.h"
#include "gdi/text_layout.h"
#include "platform/errors.h"

namespace quorix::gdi {
namespace {

// The text a DrawTextW call shows: prefix characters resolved ("&x" underlines
// x, "&&" is one "&") and line breaks as the format wants them.
struct PreparedText {
  WideString text;
  // An index into `text`, not into the source: prefixes and dropped line breaks before the
  // character shift it.
  std::optional<std::size_t> underlinedUnit;
};

// Works in one pass over the source. "Save &As" becomes "Save As" with underlinedUnit 5, and
// "A&&B" becomes "A&B" with nothing underlined. When several prefixes occur, the last one keeps
// the underline.
PreparedText PrepareText(WideStringView source, UINT format) {
  PreparedText prepared;
  bool singleLine = (format & DT_SINGLELINE) != 0;
  for (std::size_t index = 0; index < source.size(); ++index) {
    char16_t unit = source[index];
    // An "&" at the very end has no character to mark, so it stays in the text as itself.
    if (unit == u'&' && !(format & DT_NOPREFIX) && index + 1 < source.size()) {
      ++index;
      unit = source[index];
      if (unit != u'&') prepared.underlinedUnit = prepared.text.size();
    } else if (unit == u'\r') {
      if (singleLine) continue;
      // The "\n" that follows is appended on the next turn, so "\r\n" gives one break; a lone "\r"
      // is turned into "\n".
      if (index + 1 < source.size() && source[index + 1] == u'\n') continue;
      unit = u'\n';
    } else if (unit == u'\n' && singleLine) {
      continue;
    }
    prepared.text.push_back(unit);
  }
  return prepared;
}

PangoAlignment AlignmentOf(UINT format) {
  if (format & DT_CENTER) return PANGO_ALIGN_CENTER;
  if (format & DT_RIGHT) return PANGO_ALIGN_RIGHT;
  return PANGO_ALIGN_LEFT;
}

void FillBackground(cairo_t* context, COLORREF color, double x, double y, double width, double height) {
  ContextSave guard(context);
  SetSourceColor(context, color);
  cairo_rectangle(context, x, y, width, height);
  cairo_fill(context);
}

// A negative count means the text runs to its terminating zero. A null text gives an empty view
// whatever the count.
WideStringView TextOf(LPCWSTR text, int count) {
  if (!text) return {};
  return count < 0 ? WideView(text) : WideStringView(text, static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace quorix::gdi

using namespace quorix::gdi;

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  // A null text is accepted only with a count of exactly 0; a null text with -1 is refused.
  if (!context || !rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PreparedText prepared = PrepareText(TextOf(text, count), format);
  TextLayoutOptions options;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  // An inverted rectangle is held at 0, because TextLayout takes a negative width as "do not
  // wrap".
  if (wrap) options.wrapWidth = std::max<LONG>(0, rect->right - rect->left);
  options.alignment = AlignmentOf(format);
  options.underlinedUnit = prepared.underlinedUnit;
  TextLayout layout(context->Font(), prepared.text, options);
  SIZE size = layout.Size();

  if (format & DT_CALCRECT) {
    rect->right = rect->left + (wrap ? std::min<LONG>(size.cx, rect->right - rect->left) : size.cx);
    rect->bottom = rect->top + size.cy;
    return size.cy;
  }

  LONG width = rect->right - rect->left;
  LONG height = rect->bottom - rect->top;
  LONG x = rect->left;
  // Only unwrapped text is moved here. Wrapped lines are already aligned by Pango within the wrap
  // width, and a shift would be applied on top of that. A 40 wide text in a 100 wide rectangle
  // moves by 30.
  if (!wrap && (format & DT_CENTER)) x += (width - size.cx) / 2;
  else if (!wrap && (format & DT_RIGHT)) x = rect->right - size.cx;
  LONG y = rect->top;
  if (format & DT_VCENTER) y += (height - size.cy) / 2;
  else if (format & DT_BOTTOM) y = rect->bottom - size.cy;

  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  // Set before the background is filled, so that the fill is cut to the rectangle as the text is.
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cairo, rect->left, rect->top, width, height);
    cairo_clip(cairo);
  }
  // The background of wrapped text spans the whole rectangle width, that of unwrapped text just
  // the text's box.
  LONG textLeft = wrap ? rect->left : x;
  LONG textWidth = wrap ? width : size.cx;
  if (context->backgroundMode == OPAQUE)
    FillBackground(cairo, context->backgroundColor, textLeft, y, textWidth, size.cy);
  layout.Draw(cairo, x, y, context->textColor);
  // For centred or bottom text the result is the distance from the rectangle's top to the text's
  // end: 20 high text centred in 100 starts at 40 and returns 60.
  return (format & (DT_VCENTER | DT_BOTTOM)) ? (y - rect->top) + size.cy : size.cy;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  if (!context || (!text && count != 0) || ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  // This fill does not depend on backgroundMode, and it comes before the check for an empty text,
  // so a call with count 0 can be used to paint a rectangle.
  if (options & ETO_OPAQUE)
    FillBackground(cairo, context->backgroundColor, rect->left, rect->top, rect->right - rect->left,
                   rect->bottom - rect->top);
  if (options & ETO_CLIPPED) {
    cairo_rectangle(cairo, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cairo);
  }
  if (count == 0) return TRUE;
  TextLayout layout(context->Font(), WideStringView(text, count));
  SIZE size = layout.Size();
  if (context->backgroundMode == OPAQUE) FillBackground(cairo, context->backgroundColor, x, y, size.cx, size.cy);
  layout.Draw(cairo, x, y, context->textColor);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

// Unlike DrawTextW, a negative count is refused here. The size is that of the whole text, whatever
// maxExtent says.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  if (!context || !size || count < 0 || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WideStringView view = TextOf(text, count);
  TextLayout layout(context->Font(), view);
  *size = layout.Size();
  // Each unit's extent asks the layout once more: only for a caller that wants them.
  if (!fit && !extents) return TRUE;
  int fitting = 0;
  for (std::size_t unit = 0; unit < view.size(); ++unit) {
    // The boundary after the unit is the one before the next, so extents are running totals: units
    // 5 and 7 wide give 5 and 12.
    int extent = layout.OffsetOfUnit(unit + 1);
    if (extents) extents[unit] = extent;
    // Counting stops for good at the first unit that does not fit. Extents 5, 12, 20 with
    // maxExtent 12 give 2.
    if (extent <= maxExtent && fitting == static_cast<int>(unit)) ++fitting;
  }
  if (fit) *fit = fitting;
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  if (!context || !metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *metrics = MeasureFontMetrics(context->Font());
  return TRUE;
}
