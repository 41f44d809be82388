// The find tool's image lists and bold font (see drawing_resources.h).
#include "find/shell/drawing_resources.h"

#include <algorithm>
#include <iterator>

#include "platform/gdi.h"
#include "platform/image_list.h"

namespace {

// Chooses, loads and holds the pictures and the bold font that the find tool draws with.
// CreateDrawingResources fills one shared record through the loading helpers, Drawing lends it out
// read-only, and ReleaseDrawingResources frees and empties it. Creating overwrites the handles
// without freeing old ones, so a release belongs between two creations.
DrawingResources& Resources() {
  static DrawingResources resources;
  return resources;
}

constexpr LONG BoldFontLowResolutionHeight = 13;

}  // namespace

ImageStripChoice ChooseImageStrip(const DpiMetrics& metrics, int hiResBitmap, int bitmap, int logicalWidth) {
  // At 192 dpi a logical width of 16 becomes (16 x 192 + 48) / 96 = 32, while at 131 dpi it stays
  // 16, because only the high-resolution choice scales.
  if (metrics.HighResolution()) return {hiResBitmap, metrics.scaleX(logicalWidth)};
  return {bitmap, logicalWidth};
}

HIMAGELIST LoadScaledImageList(HINSTANCE own, const DpiMetrics& metrics, int hiResBitmap, int bitmap,
                               int logicalWidth) {
  ImageStripChoice choice = ChooseImageStrip(metrics, hiResBitmap, bitmap, logicalWidth);
  HIMAGELIST list = ImageList_LoadImage(own, MAKEINTRESOURCEW(choice.bitmap), choice.width, 0, PictureMaskColor,
                                        IMAGE_BITMAP, 0);
  // A second try makes sense only if the first one used the other bitmap.
  if (!list && choice.bitmap != bitmap)
    list = ImageList_LoadImage(own, MAKEINTRESOURCEW(bitmap), logicalWidth, 0, PictureMaskColor, IMAGE_BITMAP, 0);
  return list;
}

HFONT CreateTahomaFont(LONG weight, LONG height) {
  LOGFONTW description{};
  description.lfHeight = height;
  description.lfWeight = weight;
  constexpr WCHAR face[] = u"Tahoma";
  // The copied range includes the terminating zero, seven characters in all, well within the 32
  // that lfFaceName holds.
  std::copy(std::begin(face), std::end(face), description.lfFaceName);
  return CreateFontIndirectW(&description);
}

void CreateDrawingResources(HINSTANCE own, const DpiMetrics& metrics) {
  DrawingResources& resources = Resources();
  resources.itemIcons = LoadScaledImageList(own, metrics, ItemIconsHiResBitmap, ItemIconsBitmap, 16);
  resources.findButton = LoadScaledImageList(own, metrics, FindButtonHiResBitmap, FindButtonBitmap, 23);
  // The height is 13 on an ordinary screen; at 192 dpi it is -(8 x 192) / 72 = -21.
  resources.boldFont = CreateTahomaFont(FW_BOLD, metrics.FontHeight(BoldFontLowResolutionHeight));
}

void ReleaseDrawingResources() {
  DrawingResources& resources = Resources();
  if (resources.itemIcons) ImageList_Destroy(resources.itemIcons);
  if (resources.findButton) ImageList_Destroy(resources.findButton);
  if (resources.boldFont) DeleteObject(resources.boldFont);
  // Back to null handles, so that a repeated release does nothing and Drawing hands out no dead
  // ones.
  resources = DrawingResources{};
}

const DrawingResources& Drawing() { return Resources(); }
