// The list view's scroll bar part (see scroll_bar_part.h).
#include "controls/scroll_bar_part.h"

#include <algorithm>

#include "controls/painter.h"

namespace quorix::controls {

// Turns row counts into the geometry of a vertical scroll bar, and taps and drags back into
// requests and positions. Drawing, hit testing and dragging take the thumb from the same
// calculation, so a tap meets what was drawn. The area must be placed and the counts set first;
// nothing here moves the position.
void ScrollBarPart::Set(int total, int page, int position) {
  total_ = std::max(0, total);
  page_ = std::max(1, page);
  position_ = std::max(0, position);
}

int ScrollBarPart::ArrowHeight() const {
  // A third of the height at most, so a short bar still has room for a track between its buttons.
  return std::min<int>(area_.right - area_.left, (area_.bottom - area_.top) / 3);
}

RECT ScrollBarPart::ThumbFor(int total, int page, int position) const {
  page = std::max(1, page);
  position = std::max(0, position);
  int arrow = ArrowHeight();
  int track = std::max(1, static_cast<int>(area_.bottom - area_.top) - 2 * arrow);
  // A total below the page counts as one page: the thumb then fills the track and the division is
  // never by zero.
  total = std::max(std::max(0, total), page);
  int length = std::max(arrow / 2 + 1, track * page / total);
  int room = std::max(0, track - length);
  int scrollable = std::max(1, total - page);
  // With a 20 by 200 area at top 0, 100 rows, 10 a page and position 45: track 160, length 16,
  // room 144, so top is 20 + 144 * 45 / 90 = 92.
  int top = area_.top + arrow + room * std::min(position, scrollable) / scrollable;
  return RECT{area_.left, top, area_.right, top + length};
}

ScrollBarPart::Hit ScrollBarPart::HitTest(POINT point) const {
  if (!PtInRect(&area_, point)) return Hit::None;
  int arrow = ArrowHeight();
  if (point.y < area_.top + arrow) return Hit::LineUp;
  if (point.y >= area_.bottom - arrow) return Hit::LineDown;
  RECT thumb = Thumb();
  if (point.y < thumb.top) return Hit::PageUp;
  if (point.y >= thumb.bottom) return Hit::PageDown;
  return Hit::Thumb;
}

int ScrollBarPart::PositionForDrag(int startPosition, int dy) const {
  RECT thumb = Thumb();
  int track = std::max(1, static_cast<int>(area_.bottom - area_.top) - 2 * ArrowHeight());
  int room = std::max(1, track - static_cast<int>(thumb.bottom - thumb.top));
  int scrollable = std::max(0, std::max(total_, page_) - page_);
  // The inverse of the thumb's placing: in that example 72 pixels from position 0 give 72 * 90 /
  // 144 = 45.
  return std::clamp(startPosition + dy * scrollable / room, 0, scrollable);
}

void ScrollBarPart::Draw(Painter& painter) const {
  int arrow = ArrowHeight();
  painter.Fill(area_, GetSysColor(COLOR_SCROLLBAR));
  RECT up{area_.left, area_.top, area_.right, area_.top + arrow};
  RECT down{area_.left, area_.bottom - arrow, area_.right, area_.bottom};
  for (const RECT& button : {up, down}) {
    painter.Fill(button, GetSysColor(COLOR_BTNFACE));
    painter.Frame(button, RGB(0, 0, 0));
  }
  painter.Arrow(up, false, RGB(0, 0, 0));
  painter.Arrow(down, true, RGB(0, 0, 0));
  RECT thumb = Thumb();
  painter.Fill(thumb, GetSysColor(COLOR_BTNFACE));
  painter.Frame(thumb, RGB(0, 0, 0));
}

}  // namespace quorix::controls
