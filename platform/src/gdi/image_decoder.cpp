// PNG and BMP decoding into Cairo image surfaces (see image_decoder.h).
#include "gdi/image_decoder.h"

#include <cstdint>
#include <cstring>

namespace quorix::gdi {
namespace {

// Chooses a decoder by the leading bytes: the PNG signature leads to Cairo's stream reader, "BM"
// to the BMP code here, and other data gives null. Both paths end in an ARGB32 surface, so callers
// can work on pixels without asking about the source format. Cairo pulls PNG data through a cursor
// that ReadChunk advances, while the BMP path checks header, palette and pixel extents against the
// data size before it converts a row.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// At this limit a BMP surface row is 32768 bytes, so row * stride below still fits in an int.
constexpr int kMaxSide = 8192;

struct ReadCursor {
  std::span<const unsigned char> data;
  std::size_t offset = 0;
};

cairo_status_t ReadChunk(void* closure, unsigned char* target, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  // The offset never passes the size, so the subtraction cannot wrap. A request is met in full or
  // refused.
  if (cursor->data.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(target, cursor->data.data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

SurfacePtr DecodePng(std::span<const unsigned char> data) {
  ReadCursor cursor{data};
  SurfacePtr decoded(cairo_image_surface_create_from_png_stream(&ReadChunk, &cursor));
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked for.
  if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (cairo_image_surface_get_format(decoded.get()) == CAIRO_FORMAT_ARGB32) return decoded;
  // Other formats (opaque RGB24, grey, ...) are painted into ARGB32.
  int width = cairo_image_surface_get_width(decoded.get());
  int height = cairo_image_surface_get_height(decoded.get());
  SurfacePtr converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  ContextPtr context(cairo_create(converted.get()));
  cairo_set_source_surface(context.get(), decoded.get(), 0, 0);
  cairo_paint(context.get());
  return converted;
}

// The top byte is widened to unsigned before its shift, since a value such as 0x80 << 24 does not
// fit in an int.
std::uint32_t Little32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}
std::uint16_t Little16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

SurfacePtr DecodeBmp(std::span<const unsigned char> data) {
  constexpr std::size_t kFileHeader = 14;
  // 54 bytes cover every fixed header field read below.
  if (data.size() < kFileHeader + 40) return nullptr;
  const unsigned char* header = data.data() + kFileHeader;
  std::uint32_t pixelOffset = Little32(data.data() + 10);
  std::uint32_t headerSize = Little32(header);
  auto width = static_cast<std::int32_t>(Little32(header + 4));
  auto height = static_cast<std::int32_t>(Little32(header + 8));
  std::uint16_t bits = Little16(header + 14);
  std::uint32_t compression = Little32(header + 16);
  std::uint32_t paletteCount = Little32(header + 32);
  // A positive height means the bottom row is stored first.
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (headerSize < 40 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (compression != 0 && !(compression == 3 && bits == 32)) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  // A missing or oversized count becomes the full palette: 16 entries, or 64 bytes, for 4-bit
  // pixels.
  if (bits <= 8 && (paletteCount == 0 || paletteCount > (1u << bits))) paletteCount = 1u << bits;
  std::size_t paletteOffset = kFileHeader + headerSize;
  std::size_t paletteBytes = bits <= 8 ? paletteCount * 4 : 0;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which round up to 32 bytes.
  std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  if (paletteOffset > data.size() || data.size() - paletteOffset < paletteBytes) return nullptr;
  // Dividing by the row size avoids a product; rowBytes is at least 4 because width is positive.
  if (pixelOffset > data.size() || (data.size() - pixelOffset) / rowBytes < static_cast<std::size_t>(height))
    return nullptr;

  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* palette = data.data() + paletteOffset;
  for (int row = 0; row < height; ++row) {
    const unsigned char* source = data.data() + pixelOffset + rowBytes * (bottomUp ? height - 1 - row : row);
    auto* pixels = reinterpret_cast<std::uint32_t*>(target + row * stride);
    for (int column = 0; column < width; ++column) {
      std::uint32_t blue, green, red;
      if (bits >= 24) {
        const unsigned char* pixel = source + column * (bits / 8);
        blue = pixel[0];
        green = pixel[1];
        red = pixel[2];
      } else {
        std::size_t bit = static_cast<std::size_t>(column) * bits;
        // The leftmost pixel sits in the highest bits. For 4-bit pixels, column 1 starts at bit 4,
        // so the shift is 0 and the mask 15 picks the low half of byte 0.
        unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // Keeps the lookup inside the palette bytes checked above.
        if (index >= paletteCount) index = 0;
        blue = palette[index * 4];
        green = palette[index * 4 + 1];
        red = palette[index * 4 + 2];
      }
      // Alpha is forced to opaque; the fourth byte of a 32-bit pixel is ignored.
      pixels[column] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

SurfacePtr DecodeImage(std::span<const unsigned char> data) {
  if (data.size() >= sizeof(kPngSignature) && std::memcmp(data.data(), kPngSignature, sizeof(kPngSignature)) == 0)
    return DecodePng(data);
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data);
  return nullptr;
}

}  // namespace quorix::gdi
