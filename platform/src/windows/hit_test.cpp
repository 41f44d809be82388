// Hit testing and the platform's WindowFromPoint and ChildWindowFromPoint.
#include "windows/hit_test.h"

#include "platform/errors.h"

namespace quorix::windows {
namespace {

// Finds windows by position, using rectangles whose right and bottom edges lie outside, so
// neighbours that touch never both claim a point. The search picks a shown top-level window, then
// descends through shown children, shifting the point into each window's client coordinates. The
// table lock must be held throughout, because the results are pointers into the table.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// point is in window's parent's client coordinates (screen for a top-level window).
Window* DeepestAt(Window* window, POINT point) {
  // With the window at x 10 and its client area starting at 3, a point at x 20 becomes 20 - 10 - 3
  // = 7.
  POINT inside{point.x - window->rect.left - window->client.left, point.y - window->rect.top - window->client.top};
  RECT client{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
  // A point on the frame belongs to the window itself, so its children are not searched.
  if (!Contains(client, inside)) return window;
  for (Window* child : window->children)
    if (child->Visible() && Contains(child->rect, inside)) return DeepestAt(child, inside);
  return window;
}

}  // namespace

Window* WindowAtLocked(POINT screenPoint) {
  for (Window* top : WindowTable::Instance().TopLevelsLocked())
    if (top->Visible() && Contains(top->rect, screenPoint)) return DeepestAt(top, screenPoint);
  return nullptr;
}

}  // namespace quorix::windows

using namespace quorix::windows;

HWND WindowFromPoint(POINT point) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = WindowAtLocked(point);
  return found ? found->handle : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* window = table.FindLocked(parent);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT client{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
  if (!Contains(client, point)) return nullptr;
  // Looks at direct children only and, unlike the search above, also returns hidden ones.
  for (Window* child : window->children)
    if (Contains(child->rect, point)) return child->handle;
  return parent;
}
