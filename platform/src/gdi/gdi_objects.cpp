// The handle table of graphics objects, the stock objects, and the operations
// that create, describe and free fonts, brushes and pens.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "gdi/font_catalog.h"
#include "gdi/gdi_object.h"
#include "gdi/handle_table.h"
#include "gdi/system_colors.h"
#include "platform/errors.h"
#include "platform/screen.h"

namespace quorix::gdi {
namespace {

// Fonts, brushes, pens and bitmaps share one handle table, and the public create, delete and query
// calls further down reach it through AddObject, FindObject and RemoveObject. The table is a
// function-local static, so it exists as soon as the first caller needs it. Stock objects sit in
// the same table but carry a flag that keeps RemoveObject from erasing them, and their handles
// stay in static storage for reuse. Handle values start at 1 << 36, apart from the ranges used for
// icons and image lists.
HandleTable<GdiObject>& Objects() {
  static HandleTable<GdiObject> table(std::uintptr_t{1} << 36);
  return table;
}

// The flag is set before the object enters the table, so its handle never exists in a state where
// RemoveObject would erase it.
HGDIOBJ AddStock(std::shared_ptr<GdiObject> object) {
  object->stock = true;
  return AddObject(std::move(object));
}

std::shared_ptr<BrushObject> NewBrush(COLORREF color, bool hollow) {
  auto brush = std::make_shared<BrushObject>();
  brush->color = color;
  brush->hollow = hollow;
  return brush;
}

std::shared_ptr<PenObject> NewPen(int style, int width, COLORREF color) {
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  // A width of zero or less is stored as 1.
  pen->width = std::max(1, width);
  pen->color = color;
  return pen;
}

// The stock objects that do not depend on the screen, made on first use.
struct StockSet {
  HGDIOBJ objects[NULL_PEN + 1] = {};
  // Indexed by the plain colour index, so SYS_COLOR_INDEX_FLAG must be stripped first.
  HGDIOBJ colorBrushes[kSystemColorCount] = {};
  StockSet() {
    objects[WHITE_BRUSH] = AddStock(NewBrush(RGB(255, 255, 255), false));
    objects[LTGRAY_BRUSH] = AddStock(NewBrush(RGB(192, 192, 192), false));
    objects[GRAY_BRUSH] = AddStock(NewBrush(RGB(128, 128, 128), false));
    objects[DKGRAY_BRUSH] = AddStock(NewBrush(RGB(64, 64, 64), false));
    objects[BLACK_BRUSH] = AddStock(NewBrush(RGB(0, 0, 0), false));
    // The hollow flag, not the colour 0, tells this brush from the black one.
    objects[NULL_BRUSH] = AddStock(NewBrush(0, true));
    objects[WHITE_PEN] = AddStock(NewPen(PS_SOLID, 1, RGB(255, 255, 255)));
    objects[BLACK_PEN] = AddStock(NewPen(PS_SOLID, 1, RGB(0, 0, 0)));
    objects[NULL_PEN] = AddStock(NewPen(PS_NULL, 1, 0));
    for (int index = 0; index < kSystemColorCount; ++index)
      colorBrushes[index] = AddStock(NewBrush(*SystemColor(index), false));
  }
};

const StockSet& Stock() {
  static StockSet stock;
  return stock;
}

// Stock fonts follow the screen's resolution, which tests may change.
HGDIOBJ StockFont(bool bold) {
  static std::mutex mutex;
  static std::map<std::pair<int, bool>, HGDIOBJ> fonts;
  // Held across lookup and insertion, so two threads cannot both make a font for the same key.
  std::lock_guard lock(mutex);
  // A new resolution gets its own entry; fonts made for earlier resolutions stay valid because
  // stock objects are not erased.
  auto key = std::make_pair(ScreenDpi(), bold);
  if (auto found = fonts.find(key); found != fonts.end()) return found->second;
  HGDIOBJ font = AddStock(MakeFont(DefaultFontDescription(bold)));
  fonts.emplace(key, font);
  return font;
}

}  // namespace

HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
  // The pointer is taken before the move, and the table's reference keeps the object alive while
  // its handle is written. The object must not be null.
  GdiObject* added = object.get();
  added->handle = reinterpret_cast<HGDIOBJ>(Objects().Add(std::move(object)));
  return added->handle;
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
  static HGDIOBJ handle = AddStock(MakeBitmap(1, 1));
  return FindObjectAs<BitmapObject>(handle, ObjectKind::Bitmap);
}

std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle) { return handle ? Objects().Find(handle) : nullptr; }

bool RemoveObject(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return false;
  // A stock object stays in the table, yet the result is still true, so DeleteObject succeeds on
  // it and the handle keeps working.
  if (!object->stock) Objects().Remove(handle);
  return true;
}

std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush) {
  // Classes may name a system colour as its index + 1 instead of a brush.
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  constexpr auto flag = static_cast<std::uintptr_t>(SYS_COLOR_INDEX_FLAG);
  if (value != 0) {
    std::uintptr_t index = value - 1;
    // Accepts both index + 1 and (index | flag) + 1; a value of 6 gives index 5, the window
    // colour. Table handles start far above both ranges, so a real brush cannot be mistaken for an
    // index.
    if (index < kSystemColorCount || (index >= flag && index < flag + kSystemColorCount))
      return FindObjectAs<BrushObject>(Stock().colorBrushes[index & ~flag], ObjectKind::Brush);
  }
  return FindObjectAs<BrushObject>(brush, ObjectKind::Brush);
}

std::shared_ptr<BitmapObject> MakeBitmap(int width, int height) {
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height)));
  ContextPtr context(cairo_create(bitmap->surface.get()));
  // Cairo creates the surface fully transparent; painting with an opaque source makes every pixel
  // opaque black.
  cairo_set_source_rgb(context.get(), 0, 0, 0);
  cairo_paint(context.get());
  return bitmap;
}

}  // namespace quorix::gdi

using namespace quorix::gdi;

HGDIOBJ GetStockObject(int object) {
  if (object >= WHITE_BRUSH && object <= NULL_PEN) return Stock().objects[object];
  if (object == SYSTEM_FONT) return StockFont(false);
  if (object == DEFAULT_GUI_FONT) return StockFont(false);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (RemoveObject(object)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD GetSysColor(int index) { return SystemColor(index).value_or(0); }

HBRUSH GetSysColorBrush(int index) {
  int plain = PlainSystemColorIndex(index);
  if (plain < 0) return nullptr;
  return static_cast<HBRUSH>(Stock().colorBrushes[plain]);
}

// Only the low 24 bits are kept, so 0x02FF0000 is stored as 0xFF0000.
HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(AddObject(NewBrush(color & 0xFFFFFF, false))); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HPEN>(AddObject(NewPen(style, width, color & 0xFFFFFF)));
}

HFONT CreateFontIndirectW(const LOGFONTW* description) {
  if (!description) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(AddObject(MakeFont(*description)));
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // With no buffer the result is the size needed; a buffer that is too small receives nothing and
  // the result is 0.
  auto copy = [&](const auto& value) {
    int needed = static_cast<int>(sizeof(value));
    if (!buffer) return needed;
    if (size < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, &value, sizeof(value));
    return needed;
  };
  switch (object->kind) {
    case ObjectKind::Font:
      return copy(static_cast<const FontObject&>(*object).description);
    case ObjectKind::Bitmap: {
      const auto& bitmap = static_cast<const BitmapObject&>(*object);
      // Four bytes per pixel make a 16-pixel row 64 bytes; the null last field means the pixels
      // are not exposed.
      BITMAP description{0, bitmap.Width(), bitmap.Height(), bitmap.Width() * 4, 1, 32, nullptr};
      return copy(description);
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}
