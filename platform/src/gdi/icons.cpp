// Icon groups and icon handles (see platform/icons.h).
#include "platform/icons.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "gdi/handle_table.h"
#include "gdi/gdi_object.h"
#include "gdi/image_decoder.h"
#include "platform/embedded_resources.h"
#include "platform/errors.h"
#include "platform/wide_string.h"
#include "platform/windows.h"

using namespace quorix::gdi;

namespace {

// Turns embedded icon groups into icon handles, and those handles back into bitmaps. LoadImageW
// checks the request and passes icons to LoadGroupIcon, which reads the group directory, picks an
// entry, decodes the image it names, scales it and stores the result in the icon table. Shared
// icons are also remembered in a cache, so repeating a load returns the same handle, and
// DestroyIcon leaves them in place. GetIconInfo copies a picture into two new bitmaps, which live
// in the graphics object table rather than the icon table.
struct Icon {
  SurfacePtr picture;  // ARGB32, premultiplied; alpha 0 where transparent
  bool shared = false;
};

quorix::HandleTable<Icon>& Icons() {
  static quorix::HandleTable<Icon> table(std::uintptr_t{5} << 36);
  return table;
}

// One image of a group directory: 6-byte header, then 14-byte entries.
struct GroupEntry {
  int width;
  int height;
  int bitCount;
  WORD imageId;
};

// Low byte first: the bytes 0x20, 0x01 give 0x0120, or 288.
unsigned ReadWord(const unsigned char* at) { return at[0] | at[1] << 8; }

std::vector<GroupEntry> ReadGroup(std::span<const unsigned char> data) {
  std::vector<GroupEntry> entries;
  if (data.size() < 6 || ReadWord(data.data() + 2) != 1) return entries;
  const std::size_t count = ReadWord(data.data() + 4);
  // The whole directory must be present: 3 entries need 6 + 42 = 48 bytes. Shorter data gives an
  // empty list, not a partial one.
  if (data.size() < 6 + count * 14) return entries;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = data.data() + 6 + i * 14;
    // A width or height byte of 0 stands for 256.
    entries.push_back({entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256,
                       static_cast<int>(ReadWord(entry + 6)), static_cast<WORD>(ReadWord(entry + 12))});
  }
  return entries;
}

// The exact size with the most colours, otherwise the nearest size.
std::optional<GroupEntry> ChooseImage(const std::vector<GroupEntry>& entries, int cx, int cy) {
  std::optional<GroupEntry> best;
  auto score = [&](const GroupEntry& e) {
    // Tuples compare by distance first, then by negated bit count. For a 32 x 32 request, a 32 x
    // 32 image with 8 bits scores (0, -8) and beats one with 4 bits at (0, -4) and a 48 x 48 one
    // with 32 bits at (32, -32).
    return std::make_tuple(std::abs(e.width - cx) + std::abs(e.height - cy), -e.bitCount);
  };
  // The strict comparison keeps the earlier entry on a tie.
  for (const GroupEntry& entry : entries)
    if (!best || score(entry) < score(*best)) best = entry;
  return best;
}

SurfacePtr Stretch(SurfacePtr picture, int cx, int cy) {
  const int width = cairo_image_surface_get_width(picture.get());
  const int height = cairo_image_surface_get_height(picture.get());
  if (width == cx && height == cy) return picture;
  SurfacePtr stretched(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy));
  ContextPtr cairo(cairo_create(stretched.get()));
  // The scale has to be in place before the source is set, because Cairo fixes a source to the
  // transformation current at that moment. Going from 32 to 16 pixels gives a factor of 0.5.
  cairo_scale(cairo.get(), static_cast<double>(cx) / width, static_cast<double>(cy) / height);
  cairo_set_source_surface(cairo.get(), picture.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo.get()), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cairo.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo.get());
  return stretched;
}

HICON LoadGroupIcon(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  using SharedKey = std::tuple<HINSTANCE, std::uintptr_t, WideString, int, int>;
  static std::mutex sharedMutex;
  static std::map<SharedKey, HICON> shared;
  const bool isNumber = IS_INTRESOURCE(name);
  // A numeric name is stored as its number with an empty string, a text name as its text with
  // number 0. The sizes are the requested ones, before zeros are replaced below, so a request for
  // 0 x 0 and one for the resulting size are cached separately.
  const SharedKey key{instance, isNumber ? reinterpret_cast<std::uintptr_t>(name) : 0,
                      isNumber ? WideString() : WideString(name), cx, cy};
  // Held until the function returns, so two threads asking for the same shared icon cannot each
  // create one.
  std::lock_guard lock(sharedMutex);
  if (flags & LR_SHARED) {
    if (auto found = shared.find(key); found != shared.end()) return found->second;
  }

  const std::vector<GroupEntry> entries =
      ReadGroup(quorix::FindEmbeddedResource(instance, MAKEINTRESOURCEW(RT_GROUP_ICON), name));
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each zero side is filled in separately: from the system icon size with LR_DEFAULTSIZE,
  // otherwise from the first entry of the group.
  if (cx == 0) cx = (flags & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : entries.front().width;
  if (cy == 0) cy = (flags & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : entries.front().height;
  // Always holds a value, since an empty list has already returned.
  const std::optional<GroupEntry> chosen = ChooseImage(entries, cx, cy);
  SurfacePtr picture = DecodeImage(
      quorix::FindEmbeddedResource(instance, MAKEINTRESOURCEW(RT_ICON), MAKEINTRESOURCEW(chosen->imageId)));
  if (!picture) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto icon = std::make_shared<Icon>();
  icon->picture = Stretch(std::move(picture), cx, cy);
  icon->shared = (flags & LR_SHARED) != 0;
  HICON handle = reinterpret_cast<HICON>(Icons().Add(std::move(icon)));
  if (flags & LR_SHARED) shared.emplace(key, handle);
  return handle;
}

// A bitmap holding a copy of the picture, or its mask (1, white, where transparent).
HBITMAP CopyPicture(cairo_surface_t* picture, bool mask) {
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  std::shared_ptr<BitmapObject> bitmap = MakeBitmap(width, height);
  cairo_surface_flush(picture);
  // Pending drawing must reach memory before the pixels are read and written directly.
  cairo_surface_flush(bitmap->surface.get());
  const int fromStride = cairo_image_surface_get_stride(picture);
  const int toStride = cairo_image_surface_get_stride(bitmap->surface.get());
  const unsigned char* from = cairo_image_surface_get_data(picture);
  unsigned char* to = cairo_image_surface_get_data(bitmap->surface.get());
  for (int y = 0; y < height; ++y) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(from + y * fromStride);
    auto* target = reinterpret_cast<std::uint32_t*>(to + y * toStride);
    for (int x = 0; x < width; ++x) {
      const bool transparent = (source[x] >> 24) == 0;
      // Only alpha 0 counts as transparent. A pixel with alpha 0x80 is black in the mask and
      // copied unchanged into the picture, while a fully transparent one becomes white in the mask
      // and opaque black in the picture.
      target[x] = mask ? (transparent ? 0xFFFFFFFFu : 0xFF000000u) : (transparent ? 0xFF000000u : source[x]);
    }
  }
  cairo_surface_mark_dirty(bitmap->surface.get());
  return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

}  // namespace

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // Zero passes because it asks LoadGroupIcon to choose the size.
  if (cx < 0 || cy < 0 || cx > 1024 || cy > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) return LoadBitmapW(instance, name);
  if (type == IMAGE_ICON) return LoadGroupIcon(instance, name, cx, cy, flags);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

BOOL DestroyIcon(HICON icon) {
  std::shared_ptr<Icon> found = Icons().Find(icon);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Erasing a shared icon would leave the cache in LoadGroupIcon returning a dead handle.
  if (!found->shared) Icons().Remove(icon);
  return TRUE;
}

// Each successful call adds two non-stock bitmaps to the object table, which the caller has to
// free with DeleteObject. The hot spot is the centre, (16, 16) for a 32 x 32 icon.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  std::shared_ptr<Icon> found = Icons().Find(icon);
  if (!found || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int width = cairo_image_surface_get_width(found->picture.get());
  const int height = cairo_image_surface_get_height(found->picture.get());
  *info = ICONINFO{TRUE, static_cast<DWORD>(width / 2), static_cast<DWORD>(height / 2),
                   CopyPicture(found->picture.get(), true), CopyPicture(found->picture.get(), false)};
  return TRUE;
}
