// Decoding the image files that programs embed as bitmaps: PNG (any kind Cairo
// reads) and uncompressed BMP with 1, 4, 8, 24 or 32 bits per pixel. Every size
// and offset in the data is checked before use.
#pragma once

#include <span>

#include "gdi/cairo_handles.h"

namespace quorix::gdi {

// An ARGB32 surface, or null when the data is not a readable image.
SurfacePtr DecodeImage(std::span<const unsigned char> data);

}  // namespace quorix::gdi
