// Image lists: cutting strips into images, masking and drawing (see image_list.h).
#include "gdi/image_list.h"

#include <cstdint>

#include "platform/image_list.h"

namespace quorix::gdi {

// Keeps the images side by side in one surface, so image i starts at column i * imageWidth_.
// AddStrip builds a wider surface from the old images and the new ones and swaps it in at the end;
// Draw clips to one cell and slides the surface behind it.
ImageList::ImageList(int imageWidth, int imageHeight)
    : backgroundColor(CLR_NONE), imageWidth_(imageWidth), imageHeight_(imageHeight) {}

int ImageList::AddStrip(cairo_surface_t* strip, COLORREF maskColor) {
  // Whole images only: 70 columns at width 16 give 4, and the last 6 columns are dropped.
  int added = cairo_image_surface_get_width(strip) / imageWidth_;
  if (added <= 0) return -1;
  SurfacePtr grown(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (count_ + added) * imageWidth_, imageHeight_));
  ContextPtr context(cairo_create(grown.get()));
  cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
  if (images_) {
    cairo_set_source_surface(context.get(), images_.get(), 0, 0);
    cairo_paint(context.get());
  }
  cairo_rectangle(context.get(), count_ * imageWidth_, 0, added * imageWidth_, imageHeight_);
  cairo_set_source_surface(context.get(), strip, count_ * imageWidth_, 0);
  cairo_fill(context.get());
  context.reset();

  if (maskColor != CLR_NONE) {
    cairo_surface_flush(grown.get());
    // COLORREF keeps red in its low byte, the pixel keeps it above green, so 0x0000FF becomes
    // 0xFFFF0000. Only opaque, exact matches are cleared.
    std::uint32_t key = 0xFF000000u | (GetRValue(maskColor) << 16) | (GetGValue(maskColor) << 8) | GetBValue(maskColor);
    unsigned char* data = cairo_image_surface_get_data(grown.get());
    int stride = cairo_image_surface_get_stride(grown.get());
    for (int row = 0; row < imageHeight_; ++row) {
      auto* pixels = reinterpret_cast<std::uint32_t*>(data + row * stride);
      // Starts at the new images, so earlier ones keep pixels of this colour.
      for (int column = count_ * imageWidth_; column < (count_ + added) * imageWidth_; ++column)
        if (pixels[column] == key) pixels[column] = 0;
    }
    cairo_surface_mark_dirty(grown.get());
  }
  int first = count_;
  images_ = std::move(grown);
  count_ += added;
  return first;
}

void ImageList::Draw(cairo_t* target, int index, int x, int y, std::optional<COLORREF> fill) const {
  ContextSave guard(target);
  cairo_rectangle(target, x, y, imageWidth_, imageHeight_);
  cairo_clip(target);
  if (fill) {
    SetSourceColor(target, *fill);
    cairo_paint(target);
  }
  // With width 16, image 2 drawn at x = 100 puts the surface at 68, so its column 32 lands on 100.
  cairo_set_source_surface(target, images_.get(), x - index * imageWidth_, y);
  cairo_pattern_set_filter(cairo_get_source(target), CAIRO_FILTER_NEAREST);
  cairo_paint(target);
}

}  // namespace quorix::gdi
