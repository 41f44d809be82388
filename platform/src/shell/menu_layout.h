// Measuring and drawing menu items, shared by the menu bar (items side by
// side) and its popups (items stacked), so both look and hit-test alike.
#pragma once

#include <span>
#include <vector>

#include "controls/painter.h"
#include "platform/resources.h"
#include "platform/windows.h"

namespace quorix::shell {

using MenuItems = std::span<const QuorixMenuItem>;

// Rectangles of the items in client coordinates of a window `height` tall,
// left to right, each as wide as its text and padding.
std::vector<RECT> BarItemRects(MenuItems items, int height);
// Rectangles of the items stacked top to bottom in a list `width` wide.
std::vector<RECT> ListItemRects(MenuItems items, int width);
// The size a popup list of these items needs.
SIZE ListSize(MenuItems items);
// The index of the rectangle containing `point`, or -1.
int HitItem(const std::vector<RECT>& rects, POINT point);
// Whether tapping the item does anything.
bool IsActionable(const QuorixMenuItem& item);

// Paints a window's items into its paint pass; `pressed` is highlighted, and
// everything is grayed when the window is disabled.
void PaintItems(HWND window, controls::Painter& painter, MenuItems items, const std::vector<RECT>& rects, int pressed);
// The font of menu texts.
HFONT MenuFont();

// The client point of a mouse message.
inline POINT MousePoint(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

}  // namespace quorix::shell
