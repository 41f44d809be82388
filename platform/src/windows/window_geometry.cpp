// SetWindowPos and the operations built on it (see window_geometry.h), and the
// rectangle and coordinate queries.
#include "windows/window_geometry.h"

#include <algorithm>

#include "platform/errors.h"
#include "windows/activation.h"
#include "windows/painting.h"
#include "windows/remote_windows.h"
#include "windows/screen_composer.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// Restacks under the lock; insertAfter is one of the HWND_ values or a sibling.
void RestackLocked(WindowTable& table, Window* window, HWND insertAfter) {
  // Both values raise the window. For a top-level window the topmost bit is updated first; a
  // child's styles are left alone.
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    if (!window->IsChild()) {
      if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
      else window->exStyle &= ~WS_EX_TOPMOST;
    }
    table.RaiseLocked(window, false);
  } else if (insertAfter == HWND_BOTTOM) {
    table.RaiseLocked(window, true);
  } else if (Window* sibling = table.FindLocked(insertAfter); sibling && sibling != window && window->IsChild() &&
                                                                sibling->parent == window->parent) {
    auto& order = window->parent->children;
    // The window is taken out before the sibling is searched for, so the position found is still
    // right at the insertion. Moving A behind B in A, B, C leaves B, C and then gives B, A, C. The
    // shared parent means that the sibling is in the list, so the + 1 stays in range.
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    order.insert(std::find(order.begin(), order.end(), sibling) + 1, window);
  } else {
    table.RaiseLocked(window, false);
  }
}

}  // namespace

// Lets the window procedure decide through WM_NCCALCSIZE which part of the window is client area.
// The lock is not held during the message, since the procedure may call back into functions that
// take it, so the window has to be looked up again afterwards.
void RecalculateClientArea(HWND window) {
  RECT proposal;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) return;
    proposal = found->rect;
  }
  SendMessageW(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposal));
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) return;
  LONG width = found->Width();
  LONG height = found->Height();
  // The answer is made relative to the window's corner: a window at 10,20 with a proposal starting
  // at 11,46 gets a client area starting at 1,26.
  RECT client{proposal.left - found->rect.left, proposal.top - found->rect.top, proposal.right - found->rect.left,
              proposal.bottom - found->rect.top};
  // The order matters: right and bottom are limited by the clamped left and top, so the client
  // area stays inside the window and its size is never negative.
  client.left = std::clamp<LONG>(client.left, 0, width);
  client.top = std::clamp<LONG>(client.top, 0, height);
  client.right = std::clamp<LONG>(client.right, client.left, width);
  client.bottom = std::clamp<LONG>(client.bottom, client.top, height);
  found->client = client;
}

}  // namespace quorix::windows

using namespace quorix::windows;

// Works in stages: it fills a WINDOWPOS from the request, lets the window change it in
// WM_WINDOWPOSCHANGING, applies the result under the lock and reports it with WM_WINDOWPOSCHANGED.
// The messages are sent without the lock because window procedures may call functions that take
// it.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WINDOWPOS position{window, insertAfter, x, y, std::max(0, width), std::max(0, height), flags};
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Values that the flags tell us to ignore are replaced by the current ones, so the procedure
    // sees real geometry in the message.
    if (flags & SWP_NOMOVE) {
      position.x = found->rect.left;
      position.y = found->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      position.cx = found->Width();
      position.cy = found->Height();
    }
  }
  SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));

  bool sized = false;
  bool topLevel = false;
  bool redraw = !(position.flags & SWP_NOREDRAW);
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    // The procedure may have destroyed the window during the message, so the pointer found earlier
    // is not reused.
    if (!found) return FALSE;
    topLevel = !found->IsChild();
    Window* top = TopLevelLocked(found);
    // The old area and visibility are read before anything changes; they are needed below to
    // detect a change and repaint the place left behind.
    RECT oldArea = LayerRectLocked(found, false);
    bool wasShown = ShownLocked(found);
    RECT wanted{position.x, position.y, position.x + position.cx, position.y + position.cy};
    // The flags are tested again because the procedure may have changed them along with the
    // numbers.
    if (position.flags & SWP_NOMOVE) OffsetRect(&wanted, found->rect.left - wanted.left, found->rect.top - wanted.top);
    if (position.flags & SWP_NOSIZE) {
      wanted.right = wanted.left + found->Width();
      wanted.bottom = wanted.top + found->Height();
    }
    bool moved = wanted.left != found->rect.left || wanted.top != found->rect.top;
    sized = wanted.right - wanted.left != found->Width() || wanted.bottom - wanted.top != found->Height();
    // The flags are brought in line with what really happens, so a move to the same place reaches
    // WM_WINDOWPOSCHANGED as SWP_NOMOVE.
    if (!moved) position.flags |= SWP_NOMOVE;
    if (!sized) position.flags |= SWP_NOSIZE;
    bool restacked = false;
    if (!(position.flags & SWP_NOZORDER)) {
      RestackLocked(table, found, position.hwndInsertAfter);
      restacked = true;
    }
    found->rect = wanted;
    if (sized) {
      // This client area covers the whole window and is provisional; RecalculateClientArea
      // replaces it once the lock is released.
      found->client = RECT{0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top};
      if (topLevel) EnsureLayerLocked(found);
    }
    if (position.flags & SWP_SHOWWINDOW) found->style |= WS_VISIBLE;
    if (position.flags & SWP_HIDEWINDOW) found->style &= ~WS_VISIBLE;
    bool shown = ShownLocked(found);
    bool changed = moved || sized || restacked || shown != wasShown;
    if (changed && redraw) {
      // A child draws into its top-level window's layer, so both its old and new areas need
      // repainting there. A top-level window has a layer of its own: moving or restacking it only
      // needs a new frame, while a new size needs new content.
      if (!topLevel) {
        InvalidateLayerAreaLocked(top, oldArea);
        InvalidateLayerAreaLocked(top, LayerRectLocked(found, false));
      } else if (sized) {
        InvalidateTreeLocked(found);
      }
    }
    if (sized && (found->windowClass->description.style & (CS_HREDRAW | CS_VREDRAW))) InvalidateTreeLocked(found);
    if (changed) MarkScreenChanged();
  }
  // This sends a message, so it waits for the lock to be released. It comes before
  // WM_WINDOWPOSCHANGED so that the procedure finds the new client area there.
  if (sized) RecalculateClientArea(window);
  SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  // The messages above may have destroyed or hidden the window, so its state is asked again before
  // activating it.
  if (topLevel && !(position.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && IsLiveWindow(window) && IsWindowVisible(window))
    ActivateWindow(window, WA_ACTIVE);
  if (topLevel && (position.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) remote::PublishTopLevelWindows();
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insertAfter meaningless, so the stacking order stays as it is.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) {
  // A foreign window belongs to another process, so the request goes there instead of to the local
  // table.
  if (remote::IsForeign(window)) return remote::BringToFront(window) ? TRUE : FALSE;
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A child's rect is relative to its parent, so only the size is taken from it and the screen
  // position is worked out separately.
  POINT origin = WindowOriginLocked(found);
  *rect = RECT{origin.x, origin.y, origin.x + found->Width(), origin.y + found->Height()};
  return TRUE;
}

// The result always starts at 0,0, so right and bottom are the client width and height.
BOOL GetClientRect(HWND window, RECT* rect) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, found->client.right - found->client.left, found->client.bottom - found->client.top};
  return TRUE;
}

// A null window stands for the screen, whose origin is 0,0. This is what lets MapWindowPoints
// convert to and from screen coordinates.
static bool ClientOrigin(HWND window, POINT* origin) {
  if (!window) {
    *origin = POINT{0, 0};
    return true;
  }
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) return false;
  *origin = ClientOriginLocked(found);
  return true;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  POINT origin;
  if (!point || !ClientOrigin(window, &origin)) return FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  POINT origin;
  if (!point || !ClientOrigin(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT fromOrigin, toOrigin;
  if (!ClientOrigin(from, &fromOrigin) || !ClientOrigin(to, &toOrigin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Adding one origin and subtracting the other goes through screen coordinates in one step: from
  // an origin at x 100 to one at x 30, dx is 70 and a point at 5 becomes 75.
  LONG dx = fromOrigin.x - toOrigin.x;
  LONG dy = fromOrigin.y - toOrigin.y;
  // With null points nothing is converted, but the offset is still returned.
  for (UINT index = 0; points && index < count; ++index) {
    points[index].x += dx;
    points[index].y += dy;
  }
  // The low word holds dx and the high word dy, each cut to 16 bits, so -1 becomes 0xFFFF. Zero is
  // also the proper result when both origins are the same, not just the sign of a failure.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}
