// The graphics objects behind font, brush, pen and bitmap handles, and the one
// table that hands out and resolves those handles (stock objects included).
#pragma once

#include <memory>

#include "gdi/cairo_handles.h"
#include "platform/gdi.h"

namespace quorix::gdi {

enum class ObjectKind { Font, Brush, Pen, Bitmap };

struct GdiObject {
  explicit GdiObject(ObjectKind kind) : kind(kind) {}
  virtual ~GdiObject() = default;
  const ObjectKind kind;
  bool stock = false;  // never freed
  HGDIOBJ handle = nullptr;  // set when the object enters the table
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(ObjectKind::Font) {}
  LOGFONTW description{};
  FontDescriptionPtr pango;  // the resolved face, weight and pixel size
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(ObjectKind::Brush) {}
  COLORREF color = 0;
  bool hollow = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(ObjectKind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
  SurfacePtr surface;  // ARGB32; fully opaque unless it came from a transparent image
  int Width() const { return cairo_image_surface_get_width(surface.get()); }
  int Height() const { return cairo_image_surface_get_height(surface.get()); }
};

// Registers an object and returns its handle.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
// The object of a handle (a stock object too), or null for an unknown handle.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);
// Removes a non-stock object; false for unknown handles.
bool RemoveObject(HGDIOBJ handle);

template <typename Kind>
std::shared_ptr<Kind> FindObjectAs(HGDIOBJ handle, ObjectKind kind) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object || object->kind != kind) return nullptr;
  return std::static_pointer_cast<Kind>(object);
}

// A brush handle as classes and FillRect accept it: a real brush, or a system
// colour index + 1. Null when it is neither.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush);

// The shared 1 x 1 bitmap every memory device context starts with.
std::shared_ptr<BitmapObject> DefaultBitmap();

// A new bitmap object owning an ARGB32 surface of the given size, filled black.
std::shared_ptr<BitmapObject> MakeBitmap(int width, int height);

}  // namespace quorix::gdi
