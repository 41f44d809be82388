// One piece of text laid out by Pango in a font: its size, the position of each
// character boundary, and drawing it. Measuring and drawing use one layout with
// fixed font options, so a measured width is exactly the drawn width.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "gdi/cairo_handles.h"
#include "gdi/gdi_object.h"
#include "platform/wide_string.h"

namespace quorix::gdi {

struct TextLayoutOptions {
  int wrapWidth = -1;  // pixels; -1: break only at line breaks
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  std::optional<std::size_t> underlinedUnit;  // UTF-16 index of an underlined character
};

class TextLayout {
 public:
  TextLayout(const FontObject& font, WideStringView text, const TextLayoutOptions& options = {});

  // The logical size in pixels (an empty text is one line high and 0 wide).
  SIZE Size() const;
  // Distance from the top of the first line to its baseline.
  int Baseline() const;
  // The x offset of the boundary before UTF-16 unit `unit` (0 ... length) on the first line.
  int OffsetOfUnit(std::size_t unit) const;
  // Draws with the top-left corner of the logical box at (x, y).
  void Draw(cairo_t* target, double x, double y, COLORREF color) const;

 private:
  LayoutPtr layout_;
  std::vector<int> byteOfUnit_;  // UTF-8 byte index of each UTF-16 unit, plus the end
};

// Metrics of a font as the platform reports them.
TEXTMETRICW MeasureFontMetrics(const FontObject& font);

}  // namespace quorix::gdi
