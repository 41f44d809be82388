// An image list: images of one size kept side by side in one ARGB32 strip,
// where the mask colour has become transparent.
#pragma once

#include <memory>
#include <optional>

#include "gdi/cairo_handles.h"
#include "platform/types.h"

namespace quorix::gdi {

class ImageList {
 public:
  ImageList(int imageWidth, int imageHeight);

  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  int Count() const { return count_; }

  // Appends the images of a strip (width / image width of them); pixels of
  // maskColor become transparent unless maskColor is CLR_NONE. Returns the index
  // of the first new image, or -1 when the strip holds no whole image.
  int AddStrip(cairo_surface_t* strip, COLORREF maskColor);

  // Draws image `index` with its top-left corner at (x, y); transparent pixels
  // show what is below, or the fill colour when there is one.
  void Draw(cairo_t* target, int index, int x, int y, std::optional<COLORREF> fill) const;

  COLORREF backgroundColor;

 private:
  int imageWidth_;
  int imageHeight_;
  int count_ = 0;
  SurfacePtr images_;
};

}  // namespace quorix::gdi
