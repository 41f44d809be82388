// Measuring and drawing menu items for the menu bar and its popups.
#include "shell/menu_layout.h"

#include <algorithm>

#include "controls/painter.h"
#include "platform/screen.h"

namespace quorix::shell {
namespace {

// Lays out menu items as one rectangle each, then hit-tests and paints against those same
// rectangles. BarItemRects places items side by side and ListItemRects stacks them, both in item
// order, so an index means the same thing for the items, the rectangles and the pressed item.
// ListSize repeats the width and height sums of the layout code, so a window of that size fits its
// rows exactly. Lengths go through ScaleToScreen before they are added to measured text.
constexpr int kTextPadding = 8;
constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 6;
constexpr int kMinimumListWidth = 80;

int TextWidth(const QuorixMenuItem& item) {
  return item.text ? controls::MeasureText(MenuFont(), WideStringView(item.text)).cx : 0;
}

bool IsSeparator(const QuorixMenuItem& item) { return (item.flags & kMenuItemSeparator) != 0; }

int RowHeight(const QuorixMenuItem& item) {
  return ScaleToScreen(IsSeparator(item) ? kSeparatorHeight : kRowHeight);
}

}  // namespace

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

std::vector<RECT> BarItemRects(MenuItems items, int height) {
  std::vector<RECT> rects;
  int x = 0;
  for (const QuorixMenuItem& item : items) {
    int width = TextWidth(item) + 2 * ScaleToScreen(kTextPadding);
    rects.push_back(RECT{x, 0, x + width, height});
    x += width;
  }
  return rects;
}

std::vector<RECT> ListItemRects(MenuItems items, int width) {
  std::vector<RECT> rects;
  int y = 0;
  for (const QuorixMenuItem& item : items) {
    int height = RowHeight(item);
    rects.push_back(RECT{0, y, width, y + height});
    y += height;
  }
  return rects;
}

SIZE ListSize(MenuItems items) {
  SIZE size{ScaleToScreen(kMinimumListWidth), 0};
  for (const QuorixMenuItem& item : items) {
    // Uses the same width sum as BarItemRects, padding on both sides of the text. An empty list
    // keeps the minimum width and has height 0.
    size.cx = std::max<LONG>(size.cx, TextWidth(item) + 2 * ScaleToScreen(kTextPadding));
    size.cy += RowHeight(item);
  }
  return size;
}

// PtInRect leaves out the right and bottom edges, so a point on the edge shared by two items
// belongs to the later one.
int HitItem(const std::vector<RECT>& rects, POINT point) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], point)) return static_cast<int>(i);
  return -1;
}

bool IsActionable(const QuorixMenuItem& item) {
  if (IsSeparator(item) || (item.flags & kMenuItemGrayed)) return false;
  // An item without a command still counts when it has a popup with at least one entry.
  return item.command != 0 || (item.popup && item.popupCount > 0);
}

void PaintItems(HWND window, controls::Painter& painter, MenuItems items, const std::vector<RECT>& rects, int pressed) {
  bool enabled = IsWindowEnabled(window);
  // Filling the whole client area removes the previous highlight, since callers invalidate without
  // erasing.
  painter.Fill(painter.Client(), GetSysColor(COLOR_MENU));
  painter.Frame(painter.Client(), GetSysColor(COLOR_BTNSHADOW));
  for (size_t i = 0; i < items.size() && i < rects.size(); ++i) {
    const QuorixMenuItem& item = items[i];
    const RECT& box = rects[i];
    if (IsSeparator(item)) {
      int middle = (box.top + box.bottom) / 2;
      painter.Line(POINT{box.left + 2, middle}, POINT{box.right - 2, middle}, GetSysColor(COLOR_BTNSHADOW));
      continue;
    }
    // A pressed value of -1 matches no index, so nothing is highlighted.
    bool highlighted = enabled && static_cast<int>(i) == pressed;
    if (highlighted) painter.Fill(box, GetSysColor(COLOR_HIGHLIGHT));
    // Gray wins over the highlight color: a pressed grayed item gets the highlighted background
    // but keeps gray text.
    COLORREF color = !enabled || (item.flags & kMenuItemGrayed) ? GetSysColor(COLOR_GRAYTEXT)
                     : highlighted                             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                               : GetSysColor(COLOR_MENUTEXT);
    RECT text = box;
    text.left += ScaleToScreen(kTextPadding);
    painter.Text(WideStringView(item.text ? item.text : u""), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, color);
  }
}

}  // namespace quorix::shell
