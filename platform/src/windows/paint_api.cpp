// The platform's painting operations: invalidation, WM_PAINT handling with
// BeginPaint and EndPaint, immediate updates and window device contexts.
#include <utility>
#include <vector>

#include "gdi/device_context.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "windows/painting.h"
#include "windows/remote_windows.h"

using namespace quorix::windows;

namespace {

// Keeps the paint state of a window, which is its update region, its frame flag and its erase
// flag, and turns it into messages. InvalidateRect adds to that state, ValidateRect removes from
// it, and BeginPaint takes it over and hands out a context clipped to the region, which EndPaint
// releases. Messages are sent with the table's lock released, so code that needs the window after
// a send finds it again by its handle. A region may exist and still be empty after a partial
// validation, so being dirty takes more than having one.
bool IsDirtyLocked(const Window* window) {
  return window->frameNeeded || (window->update && !cairo_region_is_empty(window->update.get()));
}

// Lists a window before its descendants, so UpdateWindow lets a parent paint before its children.
void CollectTree(const Window* window, std::vector<HWND>* handles) {
  handles->push_back(window->handle);
  for (const Window* child : window->children) CollectTree(child, handles);
}

}  // namespace

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  if (!window) {
    // Without a window, the rectangle and the erase flag are ignored: every top-level tree is
    // invalidated whole, frames included.
    for (Window* top : table.TopLevelsLocked()) InvalidateTreeLocked(top);
    return TRUE;
  }
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateLocked(found, rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only a null rectangle clears the two flags. Subtracting a rectangle leaves them set, so a
  // window whose region became empty can still be dirty through its frame.
  if (!rect) {
    found->update.reset();
    found->eraseNeeded = false;
    found->frameNeeded = false;
  } else if (found->update) {
    cairo_rectangle_int_t box{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    cairo_region_subtract_rectangle(found->update.get(), &box);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  cairo_rectangle_int_t box{0, 0, 0, 0};
  // These are the bounds of the region, which may enclose clean areas too. Without a region the
  // box stays zero, and the result is an empty rectangle and FALSE.
  if (found->update) cairo_region_get_extents(found->update.get(), &box);
  if (rect) *rect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  return box.width > 0 && box.height > 0 ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  // Handles are kept instead of pointers, because a paint procedure may destroy windows further
  // down the list.
  std::vector<HWND> tree;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    CollectTree(found, &tree);
  }
  for (HWND each : tree) {
    bool dirty = false;
    {
      WindowTable& table = WindowTable::Instance();
      auto lock = table.Lock();
      Window* found = table.FindLocked(each);
      // Tested right before each send, since painting an earlier window may have hidden, destroyed
      // or validated this one.
      dirty = found && ShownLocked(found) && IsDirtyLocked(found);
    }
    if (dirty) SendMessageW(each, WM_PAINT, 0, 0);
  }
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool frame = false;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The flag is taken before WM_NCPAINT is sent, so a frame request that arrives during that
    // message stays set for a later pass.
    frame = std::exchange(found->frameNeeded, false);
  }
  if (frame) SendMessageW(window, WM_NCPAINT, 1, 0);
  bool erase = false;
  HDC dc = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Moving the region out leaves the window without one, so an invalidation made from here on
    // starts a new region and leads to another WM_PAINT.
    quorix::gdi::RegionPtr dirty = std::move(found->update);
    if (!dirty) dirty.reset(cairo_region_create());
    erase = std::exchange(found->eraseNeeded, false);
    cairo_rectangle_int_t extents;
    // The bounds are read before the region is moved, because rcPaint is in client coordinates and
    // the clip in layer coordinates. With the client area at 5, 30 in the layer, a dirty area from
    // 10, 10 to 50, 40 is reported as such but clips from 15, 40 to 55, 70.
    cairo_region_get_extents(dirty.get(), &extents);
    RECT client = LayerRectLocked(found, true);
    cairo_region_translate(dirty.get(), client.left, client.top);
    dc = CreateWindowDcLocked(found, true, dirty.get());
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
  }
  // Sent once the context exists and the lock is free. fErase becomes TRUE only when erasing was
  // wanted and the procedure returned 0, which leaves the background to the caller.
  if (erase && !SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = TRUE;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

static HDC WindowDc(HWND window, bool client) {
  if (!window) {
    // The screen's context: for measuring and device capabilities.
    const quorix::ScreenMetrics& screen = quorix::DeviceScreenMetrics();
    quorix::gdi::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.width, screen.height));
    return quorix::gdi::AddDeviceContext(
        std::make_shared<quorix::gdi::DeviceContext>(std::move(surface), POINT{0, 0}, nullptr));
  }
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateWindowDcLocked(found, client, nullptr);
}

HDC GetDC(HWND window) { return WindowDc(window, true); }

HDC GetWindowDC(HWND window) { return WindowDc(window, false); }

// The window plays no part; the context's handle alone decides what is removed.
int ReleaseDC(HWND, HDC dc) { return quorix::gdi::RemoveDeviceContext(dc) ? 1 : 0; }
