// The platform's device-context operations: memory contexts, selection,
// saved states, colours and modes, clipping and device capabilities.
#include <cmath>
#include <utility>

#include "gdi/device_context.h"
#include "platform/errors.h"
#include "platform/screen.h"

using namespace quorix::gdi;

namespace {

// The returned pointer shares ownership, so the context stays alive while the caller works with
// it. On null the last error is already set, and callers need only return their failure value.
std::shared_ptr<DeviceContext> ContextOrFail(HDC dc) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  if (!context) SetLastError(ERROR_INVALID_HANDLE);
  return context;
}

}  // namespace

// The context passed in is ignored, so any value gives the same kind of memory context.
HDC CreateCompatibleDC(HDC) { return AddDeviceContext(DeviceContext::MakeMemory()); }

BOOL DeleteDC(HDC dc) {
  if (RemoveDeviceContext(dc)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  std::shared_ptr<GdiObject> selected = FindObject(object);
  if (!context || !selected) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::shared_ptr<GdiObject> previous = context->Select(selected);
  // Callers keep this handle to select the old object back later. Null can also mean that there
  // was no previous object, and then no error is set here.
  return previous ? previous->handle : nullptr;
}

int SaveDC(HDC dc) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  // Zero stands for failure.
  return context ? context->Save() : 0;
}

BOOL RestoreDC(HDC dc, int savedState) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  return context && context->Restore(savedState) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  // The handle is only checked for validity. The figures below describe the device's screen, for
  // memory contexts too.
  if (!ContextOrFail(dc)) return 0;
  const quorix::ScreenMetrics& screen = quorix::DeviceScreenMetrics();
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return screen.dpi;
    case HORZRES:
      return screen.width;
    case VERTRES:
      return screen.height;
    case BITSPIXEL:
      return 16;
    case PLANES:
      return 1;
    case NUMCOLORS:
      // The value for a device with more colours than a palette count can express, in line with
      // the 16 bits per pixel above.
      return -1;
    case RASTERCAPS:
      return 0x0001 | 0x0008 | 0x0800;  // bit transfers, bitmaps over 64 KB, stretching
    default:
      return 0;
  }
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return CLR_INVALID;
  // Stores the new colour and returns the old one. The mask drops the top byte, so 0x02FF0000 is
  // kept as 0x00FF0000 and a colour set here can never be mistaken for CLR_INVALID.
  return std::exchange(context->textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  return context ? context->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return CLR_INVALID;
  return std::exchange(context->backgroundColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  return context ? context->backgroundColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || (mode != TRANSPARENT && mode != OPAQUE)) {
    // This replaces the invalid handle error that ContextOrFail may have just set, so a bad handle
    // and a bad mode look the same to the caller.
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(context->backgroundMode, mode);
}

int GetBkMode(HDC dc) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  return context ? context->backgroundMode : 0;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return ERROR;
  cairo_t* cairo = context->Cairo();
  // Edges become a size: left 10 and right 30 give a width of 20, with the right edge outside.
  // cairo_clip intersects with the clip in force, so this call can shrink the area but not widen
  // it.
  cairo_rectangle(cairo, left, top, right - left, bottom - top);
  cairo_clip(cairo);
  RECT box;
  // The box is thrown away; it is passed because GetClipBox refuses null, and only the kind of
  // region matters here.
  return GetClipBox(dc, &box);
}

int GetClipBox(HDC dc, RECT* box) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || !box) return ERROR;
  double x1, y1, x2, y2;
  // The extents come back in the context's logical coordinates and may be fractional. They are
  // rounded outwards, so 2.3 to 7.6 becomes 2 to 8 and no partly covered unit is lost.
  cairo_clip_extents(context->Cairo(), &x1, &y1, &x2, &y2);
  *box = RECT{static_cast<LONG>(std::floor(x1)), static_cast<LONG>(std::floor(y1)), static_cast<LONG>(std::ceil(x2)),
              static_cast<LONG>(std::ceil(y2))};
  // An empty clip has no width or height and gives NULLREGION. Only the bounding box is examined,
  // so a clip of another shape also counts as simple.
  return box->right > box->left && box->bottom > box->top ? SIMPLEREGION : NULLREGION;
}
