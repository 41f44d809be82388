// Device contexts and their handle table (see device_context.h).
#include "gdi/device_context.h"

#include "gdi/handle_table.h"

namespace quorix::gdi {
namespace {

// Holds the drawing state behind each HDC: a Cairo context on a shared surface, plus the selected
// objects, colours and position. The table owns contexts by shared pointer, so one found through
// FindDeviceContext outlives its removal while a caller holds it. StartDrawing builds the Cairo
// context, both at construction and when another bitmap is selected. Save and Restore keep saved_
// and Cairo's own state stack at the same depth.
HandleTable<DeviceContext>& Contexts() {
  static HandleTable<DeviceContext> table(std::uintptr_t{2} << 36);
  return table;
}

template <typename Kind>
std::shared_ptr<Kind> Stock(int object, ObjectKind kind) {
  return FindObjectAs<Kind>(GetStockObject(object), kind);
}

}  // namespace

void AddRegionToPath(cairo_t* context, const cairo_region_t* region) {
  int count = cairo_region_num_rectangles(region);
  for (int index = 0; index < count; ++index) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(region, index, &box);
    cairo_rectangle(context, box.x, box.y, box.width, box.height);
  }
}

DeviceContext::DeviceContext(SurfacePtr surface, POINT origin, RegionPtr clip)
    : surface_(std::move(surface)),
      font_(Stock<FontObject>(SYSTEM_FONT, ObjectKind::Font)),
      brush_(Stock<BrushObject>(WHITE_BRUSH, ObjectKind::Brush)),
      pen_(Stock<PenObject>(BLACK_PEN, ObjectKind::Pen)) {
  StartDrawing(origin, clip.get());
}

std::shared_ptr<DeviceContext> DeviceContext::MakeMemory() {
  std::shared_ptr<BitmapObject> bitmap = DefaultBitmap();
  // Drawing goes to the bitmap's own surface, and keeping the bitmap in bitmap_ lets the first
  // Select of another one hand it back.
  auto context = std::make_shared<DeviceContext>(ShareSurface(bitmap->surface.get()), POINT{0, 0}, nullptr);
  context->memory_ = true;
  context->bitmap_ = std::move(bitmap);
  return context;
}

DeviceContext::~DeviceContext() {
  // Flushed before the release action runs, so pending drawing has reached the surface by then.
  if (context_) cairo_surface_flush(surface_.get());
  if (releaseAction_) releaseAction_();
}

void DeviceContext::StartDrawing(POINT origin, cairo_region_t* clip) {
  context_.reset(cairo_create(surface_.get()));
  // The clip is in surface pixels, so it must be applied before the translation moves the origin.
  // A region with no rectangles leaves an empty path, which clips everything away; only null means
  // unclipped.
  if (clip) {
    AddRegionToPath(context_.get(), clip);
    cairo_clip(context_.get());
  }
  cairo_translate(context_.get(), origin.x, origin.y);
}

std::shared_ptr<GdiObject> DeviceContext::Select(std::shared_ptr<GdiObject> object) {
  switch (object->kind) {
    case ObjectKind::Font: {
      std::shared_ptr<GdiObject> previous = font_;
      font_ = std::static_pointer_cast<FontObject>(object);
      return previous;
    }
    case ObjectKind::Brush: {
      std::shared_ptr<GdiObject> previous = brush_;
      brush_ = std::static_pointer_cast<BrushObject>(object);
      return previous;
    }
    case ObjectKind::Pen: {
      std::shared_ptr<GdiObject> previous = pen_;
      pen_ = std::static_pointer_cast<PenObject>(object);
      return previous;
    }
    case ObjectKind::Bitmap: {
      if (!memory_) return nullptr;
      std::shared_ptr<GdiObject> previous = bitmap_;
      cairo_surface_flush(surface_.get());
      bitmap_ = std::static_pointer_cast<BitmapObject>(object);
      surface_ = ShareSurface(bitmap_->surface.get());
      // The saved levels belong to the Cairo context that StartDrawing is about to replace, so
      // none of them could be restored afterwards.
      saved_.clear();
      StartDrawing(POINT{0, 0}, nullptr);
      return previous;
    }
  }
  return nullptr;
}

int DeviceContext::Save() {
  saved_.push_back(Saved{font_, brush_, pen_, textColor, backgroundColor, backgroundMode, position});
  cairo_save(context_.get());
  return static_cast<int>(saved_.size());
}

bool DeviceContext::Restore(int level) {
  int depth = static_cast<int>(saved_.size());
  // Negative levels count back from the newest: at depth 3, -1 becomes 3 and undoes one save,
  // while -3 becomes 1 and undoes all three. Level 0 is refused.
  int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return false;
  while (static_cast<int>(saved_.size()) >= target) {
    Saved state = std::move(saved_.back());
    saved_.pop_back();
    cairo_restore(context_.get());
    font_ = state.font;
    brush_ = state.brush;
    pen_ = state.pen;
    textColor = state.textColor;
    backgroundColor = state.backgroundColor;
    backgroundMode = state.backgroundMode;
    position = state.position;
  }
  return true;
}

HDC AddDeviceContext(std::shared_ptr<DeviceContext> context) {
  return reinterpret_cast<HDC>(Contexts().Add(std::move(context)));
}

std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc) { return dc ? Contexts().Find(dc) : nullptr; }

std::shared_ptr<DeviceContext> RemoveDeviceContext(HDC dc) { return dc ? Contexts().Remove(dc) : nullptr; }

}  // namespace quorix::gdi
