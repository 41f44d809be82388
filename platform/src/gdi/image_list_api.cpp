// The platform's image-list operations on the ImageList class and its handle table.
#include "platform/image_list.h"

#include <utility>

#include "gdi/device_context.h"
#include "gdi/handle_table.h"
#include "gdi/image_decoder.h"
#include "gdi/image_list.h"
#include "platform/embedded_resources.h"
#include "platform/errors.h"

using namespace quorix::gdi;

namespace {

// Exposes image lists as handles whose values start at 3 << 36. Calls on an existing list first
// turn the handle into a shared reference, which keeps the list alive for the rest of the call
// even if its handle is destroyed meanwhile. Both add calls meet in AddBitmap and differ only in
// the mask colour, while ImageList_LoadImageW fills its list before registering it, so a failed
// load leaves no handle behind.
quorix::HandleTable<ImageList>& Lists() {
  static quorix::HandleTable<ImageList> table(std::uintptr_t{3} << 36);
  return table;
}

// Sets the last error itself, so callers need only return their own failure value.
std::shared_ptr<ImageList> ListOrFail(HIMAGELIST list) {
  std::shared_ptr<ImageList> found = list ? Lists().Find(list) : nullptr;
  if (!found) SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

int AddBitmap(HIMAGELIST list, HBITMAP images, COLORREF maskColor) {
  std::shared_ptr<ImageList> target = ListOrFail(list);
  std::shared_ptr<BitmapObject> strip = FindObjectAs<BitmapObject>(images, ObjectKind::Bitmap);
  if (!target || !strip) return -1;
  return target->AddStrip(strip->surface.get(), maskColor);
}

}  // namespace

// The unnamed arguments are ignored; a new list is empty and its storage grows with each AddStrip.
HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HIMAGELIST>(Lists().Add(std::make_shared<ImageList>(width, height)));
}

// The second bitmap is ignored, and CLR_NONE leaves the strip's own alpha as it is.
int ImageList_Add(HIMAGELIST list, HBITMAP images, HBITMAP) { return AddBitmap(list, images, CLR_NONE); }

int ImageList_AddMasked(HIMAGELIST list, HBITMAP images, COLORREF maskColor) {
  // Dropping the top byte makes 0x02FF00FF and 0x00FF00FF the same key colour.
  return AddBitmap(list, images, maskColor & 0xFFFFFF);
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int width, int, COLORREF maskColor, UINT type,
                                UINT) {
  if (type != IMAGE_BITMAP || width <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::span<const unsigned char> data = quorix::FindEmbeddedResource(instance, MAKEINTRESOURCEW(RT_BITMAP), name);
  SurfacePtr strip = data.empty() ? nullptr : DecodeImage(data);
  if (!strip) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The strip sets the image height: a 64 x 16 strip with width 16 becomes four 16 x 16 images.
  auto list = std::make_shared<ImageList>(width, cairo_image_surface_get_height(strip.get()));
  // CLR_DEFAULT is treated as no mask. The result is negative when the strip is narrower than one
  // image.
  if (list->AddStrip(strip.get(), maskColor == CLR_DEFAULT ? CLR_NONE : maskColor) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HIMAGELIST>(Lists().Add(std::move(list)));
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  std::shared_ptr<ImageList> images = ListOrFail(list);
  std::shared_ptr<DeviceContext> context = FindDeviceContext(dc);
  // ImageList::Draw does not check its index, so this test must come first; it also rejects every
  // index of an empty list.
  if (!images || !context || index < 0 || index >= images->Count()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<COLORREF> fill;
  // A new list has CLR_NONE as its background, so it draws without a fill until
  // ImageList_SetBkColor is called.
  if (!(style & ILD_TRANSPARENT) && images->backgroundColor != CLR_NONE) fill = images->backgroundColor;
  images->Draw(context->Cairo(), index, x, y, fill);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  std::shared_ptr<ImageList> images = ListOrFail(list);
  // An empty list also gives 0; an unknown handle differs only by setting the last error.
  return images ? images->Count() : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  std::shared_ptr<ImageList> images = ListOrFail(list);
  if (!images || !width || !height) return FALSE;
  *width = images->ImageWidth();
  *height = images->ImageHeight();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  std::shared_ptr<ImageList> images = ListOrFail(list);
  if (!images) return CLR_NONE;
  // Stores the new colour and returns the previous one.
  return std::exchange(images->backgroundColor, color);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (list && Lists().Remove(list)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
