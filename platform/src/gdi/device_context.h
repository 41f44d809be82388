// A device context: a Cairo context on a surface (a window's layer, the screen,
// or a memory bitmap), moved to the logical origin and clipped, together with
// the selected font, brush, pen and bitmap and the text colours and modes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gdi/cairo_handles.h"
#include "gdi/gdi_object.h"

namespace quorix::gdi {

class DeviceContext {
 public:
  // Draws into surface with logical (0, 0) at origin (surface pixels), clipped to
  // clip (surface pixels; null: the whole surface).
  DeviceContext(SurfacePtr surface, POINT origin, RegionPtr clip);
  // A memory context: a 1 x 1 bitmap until another one is selected.
  static std::shared_ptr<DeviceContext> MakeMemory();
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // The Cairo context, translated and clipped; callers keep its state balanced
  // (ContextSave) except where a device-context operation changes it on purpose.
  cairo_t* Cairo() const { return context_.get(); }
  cairo_surface_t* Surface() const { return surface_.get(); }
  bool IsMemory() const { return memory_; }

  // Selects an object and returns the previously selected one of its kind.
  std::shared_ptr<GdiObject> Select(std::shared_ptr<GdiObject> object);
  const FontObject& Font() const { return *font_; }
  const BrushObject& Brush() const { return *brush_; }
  const PenObject& Pen() const { return *pen_; }

  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backgroundColor = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  POINT position{0, 0};

  // The platform's SaveDC / RestoreDC (negative levels count back).
  int Save();
  bool Restore(int level);

  // Runs when the context is deleted or released (a window's layer is then
  // known to have changed).
  void SetReleaseAction(std::function<void()> action) { releaseAction_ = std::move(action); }

 private:
  struct Saved {
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<PenObject> pen;
    COLORREF textColor, backgroundColor;
    int backgroundMode;
    POINT position;
  };
  void StartDrawing(POINT origin, cairo_region_t* clip);

  SurfacePtr surface_;
  ContextPtr context_;
  bool memory_ = false;
  std::shared_ptr<FontObject> font_;
  std::shared_ptr<BrushObject> brush_;
  std::shared_ptr<PenObject> pen_;
  std::shared_ptr<BitmapObject> bitmap_;  // memory contexts only
  std::vector<Saved> saved_;
  std::function<void()> releaseAction_;
};

// The device-context handle table.
HDC AddDeviceContext(std::shared_ptr<DeviceContext> context);
std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc);
std::shared_ptr<DeviceContext> RemoveDeviceContext(HDC dc);

// Adds a region's rectangles to the current path of a context.
void AddRegionToPath(cairo_t* context, const cairo_region_t* region);

}  // namespace quorix::gdi
