// The platform's filling and line operations. Lines and frames land on whole
// pixels as the platform draws them: a line covers its start pixel and stops
// before its end pixel; frames lie inside their rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/device_context.h"
#include "platform/errors.h"

namespace quorix::gdi {
namespace {

// Draws shapes, lines and single pixels for an HDC in logical coordinates. Each call finds its
// context through ContextOrFail, whose shared pointer keeps it alive for the duration, and takes
// the selected pen and brush or an explicit colour. Upright work is reduced to whole-pixel boxes
// in FillBox, while slanted or dashed lines, ellipses and polygons go through Cairo paths. The
// helpers that change Cairo's source, operator or line settings run under a ContextSave, so
// nothing leaks into the next call.
std::shared_ptr<DeviceContext> ContextOrFail(HDC dc) {
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  if (!context) SetLastError(ERROR_INVALID_HANDLE);
  return context;
}

void FillBox(cairo_t* cairo, COLORREF color, double x, double y, double width, double height) {
  // Empty and reversed boxes draw nothing, so callers can pass computed sizes without checking
  // them first.
  if (width <= 0 || height <= 0) return;
  ContextSave guard(cairo);
  SetSourceColor(cairo, color);
  cairo_rectangle(cairo, x, y, width, height);
  cairo_fill(cairo);
}

// A frame `thickness` pixels wide inside the rectangle.
void FrameBox(cairo_t* cairo, COLORREF color, const RECT& r, int thickness) {
  LONG width = r.right - r.left;
  LONG height = r.bottom - r.top;
  // The four strips overlap at the corners, which is harmless with an opaque colour. With
  // thickness 1 and a rectangle from 10 to 15 across, the side strips fill columns 10 and 14, both
  // inside.
  FillBox(cairo, color, r.left, r.top, width, std::min<LONG>(thickness, height));
  FillBox(cairo, color, r.left, r.bottom - thickness, width, std::min<LONG>(thickness, height));
  FillBox(cairo, color, r.left, r.top, std::min<LONG>(thickness, width), height);
  FillBox(cairo, color, r.right - thickness, r.top, std::min<LONG>(thickness, width), height);
}

// Changes the context's state without restoring it, so callers need a ContextSave around it.
// Dashes scale with the pen: width 2 gives 6 on and 2 off.
void ApplyPen(cairo_t* cairo, const PenObject& pen) {
  SetSourceColor(cairo, pen.color);
  cairo_set_line_width(cairo, pen.width);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  if (pen.style == PS_DASH) {
    const double dashes[] = {3.0 * pen.width, 1.0 * pen.width};
    cairo_set_dash(cairo, dashes, 2, 0);
  }
}

void StrokeSegment(cairo_t* cairo, const PenObject& pen, POINT from, POINT to) {
  if (pen.style == PS_NULL || (from.x == to.x && from.y == to.y)) return;
  // Pixels of the pen's width that lie before the line's own row or column: width 3 gives 1,
  // centring the line, and width 4 also gives 1, leaving two after it.
  int before = (pen.width - 1) / 2;
  if (pen.style == PS_SOLID && (from.y == to.y || from.x == to.x)) {
    if (from.y == to.y) {
      // Running backwards, the box starts one past the end so that the end pixel stays out: from 5
      // to 2 starts at 3 and fills 3, 4 and 5, while from 2 to 5 fills 2, 3 and 4.
      LONG start = to.x > from.x ? from.x : to.x + 1;
      FillBox(cairo, pen.color, start, from.y - before, std::abs(to.x - from.x), pen.width);
    } else {
      LONG start = to.y > from.y ? from.y : to.y + 1;
      FillBox(cairo, pen.color, from.x - before, start, pen.width, std::abs(to.y - from.y));
    }
    return;
  }
  ContextSave guard(cairo);
  ApplyPen(cairo, pen);
  // Half a pixel is added because integer coordinates are pixel corners in Cairo; the line should
  // run through pixel centres.
  cairo_move_to(cairo, from.x + 0.5, from.y + 0.5);
  cairo_line_to(cairo, to.x + 0.5, to.y + 0.5);
  cairo_stroke(cairo);
}

// Expects the path to be built already, and a ContextSave held by the caller. The fill comes first
// so that the outline lies over its edge.
void FillAndStroke(DeviceContext& context, bool closed) {
  cairo_t* cairo = context.Cairo();
  if (closed) cairo_close_path(cairo);
  if (!context.Brush().hollow) {
    SetSourceColor(cairo, context.Brush().color);
    cairo_fill_preserve(cairo);
  }
  if (context.Pen().style != PS_NULL) {
    ApplyPen(cairo, context.Pen());
    cairo_stroke_preserve(cairo);
  }
  // Cairo's save and restore do not cover the path, so it has to be cleared here or it would join
  // the next shape.
  cairo_new_path(cairo);
}

// Reads or writes one pixel of the context's surface; logical coordinates.
unsigned char* PixelAddress(DeviceContext& context, int x, int y) {
  double deviceX = x, deviceY = y;
  // Applies the context's translation, since the surface data is addressed from the surface's
  // corner and not from the logical origin.
  cairo_user_to_device(context.Cairo(), &deviceX, &deviceY);
  cairo_surface_t* surface = context.Surface();
  int column = static_cast<int>(std::floor(deviceX));
  int row = static_cast<int>(std::floor(deviceY));
  if (column < 0 || row < 0 || column >= cairo_image_surface_get_width(surface) ||
      row >= cairo_image_surface_get_height(surface))
    return nullptr;
  // Cairo must finish pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface);
  return cairo_image_surface_get_data(surface) + row * cairo_image_surface_get_stride(surface) + column * 4;
}

}  // namespace
}  // namespace quorix::gdi

using namespace quorix::gdi;

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  std::shared_ptr<BrushObject> fill = ResolveBrush(brush);
  if (!context || !rect || !fill) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A hollow brush paints nothing, yet the call still succeeds.
  if (!fill->hollow)
    FillBox(context->Cairo(), fill->color, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  std::shared_ptr<BrushObject> fill = ResolveBrush(brush);
  if (!context || !rect || !fill) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!fill->hollow) FrameBox(context->Cairo(), fill->color, *rect, 1);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || !rect) return FALSE;
  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  // Difference against white turns each channel into its complement, so inverting the same
  // rectangle twice brings the old pixels back.
  cairo_set_operator(cairo, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_rectangle(cairo, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  cairo_fill(cairo);
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || !rect) return FALSE;
  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  cairo_set_operator(cairo, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cairo, 1);
  const double dots[] = {1.0, 1.0};
  cairo_set_dash(cairo, dots, 2, 0);
  // Inset by half a pixel so that the one-pixel line stays inside: a rectangle from 0 to 10 is
  // traced from 0.5 to 9.5 and touches pixels 0 to 9. The difference operator lets a second
  // identical call erase it.
  cairo_rectangle(cairo, rect->left + 0.5, rect->top + 0.5, rect->right - rect->left - 1, rect->bottom - rect->top - 1);
  cairo_stroke(cairo);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return FALSE;
  const PenObject& pen = context->Pen();
  cairo_t* cairo = context->Cairo();
  bool outlined = pen.style != PS_NULL;
  // Without an outline the platform leaves the last row and column out.
  int shrink = outlined ? 0 : 1;
  if (!context->Brush().hollow)
    FillBox(cairo, context->Brush().color, left, top, right - left - shrink, bottom - top - shrink);
  // Drawn after the fill, which covers the whole rectangle, so the frame replaces the brush colour
  // along the edges.
  if (outlined) FrameBox(cairo, pen.color, RECT{left, top, right, bottom}, pen.width);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || right <= left || bottom <= top) return FALSE;
  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  // Half the pen width keeps the stroke within the bounds: 20 pixels wide with a pen of 2 gives a
  // radius of 9, and the stroke spans 8 to 10.
  double inset = context->Pen().style == PS_NULL ? 0 : context->Pen().width / 2.0;
  cairo_translate(cairo, (left + right) / 2.0, (top + bottom) / 2.0);
  // The scale must apply only to the unit circle's path. Were it still active during the stroke,
  // the pen width would be stretched with it.
  cairo_save(cairo);
  cairo_scale(cairo, (right - left) / 2.0 - inset, (bottom - top) / 2.0 - inset);
  cairo_arc(cairo, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cairo);
  FillAndStroke(*context, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || !points || count < 2) return FALSE;
  cairo_t* cairo = context->Cairo();
  ContextSave guard(cairo);
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  // With no current point, the first cairo_line_to acts as a move, so the loop needs no special
  // case for the first corner.
  for (int index = 0; index < count; ++index) cairo_line_to(cairo, points[index].x + 0.5, points[index].y + 0.5);
  FillAndStroke(*context, true);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return FALSE;
  if (previous) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return FALSE;
  // Each line leaves out its end pixel, and that point becomes the next start, so chained calls do
  // not paint the joint twice.
  StrokeSegment(context->Cairo(), context->Pen(), context->position, POINT{x, y});
  context->position = POINT{x, y};
  return TRUE;
}

// Works from the given points alone and leaves the context's current position untouched. The last
// point's pixel is not covered by a solid horizontal or vertical final segment.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context || !points || count < 2) return FALSE;
  for (int index = 1; index < count; ++index)
    StrokeSegment(context->Cairo(), context->Pen(), points[index - 1], points[index]);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return CLR_INVALID;
  // Going through FillBox makes the pixel obey the clip and the translation.
  FillBox(context->Cairo(), color, x, y, 1, 1);
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return CLR_INVALID;
  unsigned char* pixel = PixelAddress(*context, x, y);
  if (!pixel) return CLR_INVALID;
  std::uint32_t value;
  std::memcpy(&value, pixel, sizeof(value));
  // The stored value has red in bits 16 to 23 and blue in the lowest byte, the reverse of
  // COLORREF: 0x112233 yields red 0x11, green 0x22 and blue 0x33.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  std::shared_ptr<DeviceContext> context = ContextOrFail(dc);
  if (!context) return FALSE;
  RECT box{x, y, x + width, y + height};
  switch (rop) {
    case PATCOPY:
      // As in FillRect, a hollow brush leaves the pixels alone and reports success.
      if (!context->Brush().hollow) FillBox(context->Cairo(), context->Brush().color, x, y, width, height);
      return TRUE;
    case BLACKNESS:
      FillBox(context->Cairo(), RGB(0, 0, 0), x, y, width, height);
      return TRUE;
    case WHITENESS:
      FillBox(context->Cairo(), RGB(255, 255, 255), x, y, width, height);
      return TRUE;
    case 0x00550009:  // DSTINVERT
      return InvertRect(dc, &box);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
