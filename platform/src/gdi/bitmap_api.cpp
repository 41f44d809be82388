// The platform's bitmap operations: loading a module's bitmap resource,
// compatible bitmaps, and block transfers between device contexts.
#include "gdi/device_context.h"
#include "gdi/image_decoder.h"
#include "platform/embedded_resources.h"
#include "platform/errors.h"

using namespace quorix::gdi;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  std::span<const unsigned char> data = quorix::FindEmbeddedResource(instance, MAKEINTRESOURCEW(RT_BITMAP), name);
  if (data.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The resource may exist and still not decode; that case gets its own error, apart from a
  // missing name.
  SurfacePtr surface = DecodeImage(data);
  if (!surface) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface = std::move(surface);
  return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Each side may be 1 to 8192 pixels, both ends included.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBITMAP>(AddObject(MakeBitmap(width, height)));
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
  std::shared_ptr<DeviceContext> to = FindDeviceContext(target);
  std::shared_ptr<DeviceContext> from = FindDeviceContext(source);
  // SRCCOPY is the one transfer done here. The source sizes are divisors in the scaling below, so
  // zero must be turned away first.
  if (!to || !from || rop != SRCCOPY || sourceWidth <= 0 || sourceHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Drawing still pending on the source must reach its surface before that surface is read.
  cairo_surface_flush(from->Surface());
  // Source coordinates are logical coordinates of the source context.
  double originX = sourceX, originY = sourceY;
  // The surface is addressed in device pixels. With a source context shifted by 10, a sourceX of 0
  // becomes 10.
  cairo_user_to_device(from->Cairo(), &originX, &originY);
  cairo_t* cairo = to->Cairo();
  ContextSave guard(cairo);
  // The clip is set before the transform changes, while x, y, width and height still mean the
  // target's own coordinates. It keeps the paint inside the rectangle.
  cairo_rectangle(cairo, x, y, width, height);
  cairo_clip(cairo);
  cairo_translate(cairo, x, y);
  // Copying 20 units to a width of 40 scales by 2. The translation comes first, so x and y are not
  // scaled themselves.
  cairo_scale(cairo, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
  cairo_set_source_surface(cairo, from->Surface(), -originX, -originY);
  // The filter belongs to the pattern that cairo_set_source_surface has just made, so it must be
  // set after that call.
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
  // Pixels replace what is there, alpha included, instead of being blended over it.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo);
  return TRUE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  // These operations need no source pixels, so the source handle is not looked at.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) return PatBlt(target, x, y, width, height, rop);
  return StretchBlt(target, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}
