// Owning handles for the Cairo, Pango and GLib objects the graphics area keeps,
// so that every surface, context, layout and region is released on every path.
#pragma once

// The platform's TRUE and FALSE must be declared before GLib defines its macros
// of the same names (GLib keeps existing definitions out of the way).
#include "platform/types.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace quorix::gdi {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct RegionRelease {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct FontFaceRelease {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
struct ScaledFontRelease {
  void operator()(cairo_scaled_font_t* font) const { cairo_scaled_font_destroy(font); }
};
struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontMetricsRelease {
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};
struct AttrListRelease {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;
using RegionPtr = std::unique_ptr<cairo_region_t, RegionRelease>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;
using FontFacePtr = std::unique_ptr<cairo_font_face_t, FontFaceRelease>;
using ScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, ScaledFontRelease>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease>;
using FontMetricsPtr = std::unique_ptr<PangoFontMetrics, FontMetricsRelease>;
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListRelease>;

// A surface shared by its owner and whoever draws into it: a new reference.
inline SurfacePtr ShareSurface(cairo_surface_t* surface) { return SurfacePtr(cairo_surface_reference(surface)); }

// Saves the drawing state of a context and restores it when the scope ends.
class ContextSave {
 public:
  explicit ContextSave(cairo_t* context) : context_(context) { cairo_save(context_); }
  ~ContextSave() { cairo_restore(context_); }
  ContextSave(const ContextSave&) = delete;
  ContextSave& operator=(const ContextSave&) = delete;

 private:
  cairo_t* context_;
};

// COLORREF (red in the low byte) as the source colour of a context.
inline void SetSourceColor(cairo_t* context, unsigned long color) {
  cairo_set_source_rgb(context, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

}  // namespace quorix::gdi
