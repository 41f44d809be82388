// A vertical scroll bar drawn inside a control (the list view's): two arrow
// buttons, a track and a thumb sized by the page. It maps taps to scroll
// requests and thumb drags to positions; the owner keeps the position.
#pragma once

#include "platform/controls.h"

namespace quorix::controls {

class ScrollBarPart {
 public:
  enum class Hit { None, LineUp, LineDown, PageUp, PageDown, Thumb };

  void Place(const RECT& area) { area_ = area; }
  const RECT& Area() const { return area_; }
  // total: rows in all; page: rows that fit; position: the first row shown.
  void Set(int total, int page, int position);
  Hit HitTest(POINT point) const;
  // The position for the thumb dragged by `dy` pixels from `startPosition`.
  int PositionForDrag(int startPosition, int dy) const;
  void Draw(class Painter& painter) const;
  // The thumb as drawn for the counts last set, and as it would be drawn for
  // other counts in the same area.
  RECT Thumb() const { return ThumbFor(total_, page_, position_); }
  RECT ThumbFor(int total, int page, int position) const;
  // The rows a turn of the mouse wheel (WHEEL_DELTA a notch, up positive)
  // scrolls by: three a notch, as lists scroll on the desktop; up goes back.
  static int RowsForWheel(int turn) { return -turn * 3 / WHEEL_DELTA; }

 private:
  int ArrowHeight() const;

  RECT area_{};
  int total_ = 0;
  int page_ = 1;
  int position_ = 0;
};

}  // namespace quorix::controls
