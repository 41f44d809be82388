// The find tool's process-wide drawing resources: image list A (the seven item
// icons, one per ItemKind), image list B (the picture on the Find/Stop button)
// and the bold font of result rows and the Find/Stop caption. Made once at
// start-up from the program's own bitmaps, released at the end.
//
// Each picture exists twice among the bitmaps: for 96 dpi, and at twice the
// size for high-resolution screens. LoadScaledImageList picks between them.
#pragma once

#include "find/shell/dpi_metrics.h"
#include "platform/types.h"

// Bitmap ids of the program's own resources.
constexpr int ItemIconsBitmap = 103;         // seven 16 x 32 images
constexpr int ItemIconsHiResBitmap = 114;    // seven 32 x 64 images
constexpr int FindButtonBitmap = 102;        // one 23 x 26 image
constexpr int FindButtonHiResBitmap = 113;   // one 46 x 52 image
constexpr int DropDownBitmap = 110;          // one 16 x 16 image
constexpr int DropDownHiResBitmap = 112;     // one 32 x 32 image

// The mask colour of every picture: pure green.
constexpr COLORREF PictureMaskColor = 0x00FF00;

// Which bitmap and image width to load first for a picture designed
// `logicalWidth` pixels wide.
struct ImageStripChoice {
  int bitmap;
  int width;
};
ImageStripChoice ChooseImageStrip(const DpiMetrics& metrics, int hiResBitmap, int bitmap, int logicalWidth);

// Loads an image list from the own instance: the high-resolution bitmap at
// the scaled width on a high-resolution screen, otherwise, or when that
// fails, the 96-dpi bitmap at the logical width. Null when both fail.
HIMAGELIST LoadScaledImageList(HINSTANCE own, const DpiMetrics& metrics, int hiResBitmap, int bitmap,
                               int logicalWidth);

// Image list A, image list B and the bold font. Each may be null when it
// could not be made; the program then draws without it.
struct DrawingResources {
  HIMAGELIST itemIcons = nullptr;   // image list A
  HIMAGELIST findButton = nullptr;  // image list B
  HFONT boldFont = nullptr;
};

// Makes them once (at start-up) and releases them (after the message loop),
// in the order image list A, image list B, bold font.
void CreateDrawingResources(HINSTANCE own, const DpiMetrics& metrics);
void ReleaseDrawingResources();
const DrawingResources& Drawing();

// A "Tahoma" font of the given weight and height.
HFONT CreateTahomaFont(LONG weight, LONG height);
