// Composing, presenting and reading the device screen (see device_screen.h).
#include "screen/device_screen.h"

#include <cstdint>
#include <cstring>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/screen.h"

namespace quorix::screen {

DeviceScreen& DeviceScreen::Instance() {
  static DeviceScreen screen;
  return screen;
}

// Called with mutex_ held. A change of screen size replaces the surface, and the old picture is
// lost until Compose has painted the new one.
void DeviceScreen::EnsureFrame() {
  const ScreenMetrics& metrics = DeviceScreenMetrics();
  if (frame_ && cairo_image_surface_get_width(frame_.get()) == metrics.width &&
      cairo_image_surface_get_height(frame_.get()) == metrics.height)
    return;
  frame_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, metrics.width, metrics.height));
}

void DeviceScreen::Compose(const ScreenContent& content) {
  // Held until the frame has been presented, so Pixel and SavePng cannot read a half-drawn frame.
  std::lock_guard lock(mutex_);
  EnsureFrame();
  {
    gdi::ContextPtr cairo(cairo_create(frame_.get()));
    // The surface is reused between frames, so the previous picture must be painted over first.
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    // Windows lie over the bar: a full-screen window covers it, and the shell's
    // own windows (a done button, the menu bar, the input panel) sit on top.
    DrawNavigationBar(cairo.get(), content.title);
    for (const ScreenLayer& layer : content.layers) {
      // Clips in cairo intersect, so each layer needs its own saved state; otherwise a layer would
      // show only where it overlaps the earlier ones.
      gdi::ContextSave guard(cairo.get());
      cairo_rectangle(cairo.get(), layer.rect.left, layer.rect.top, layer.rect.right - layer.rect.left,
                      layer.rect.bottom - layer.rect.top);
      cairo_clip(cairo.get());
      cairo_set_source_surface(cairo.get(), layer.surface, layer.rect.left, layer.rect.top);
      cairo_paint(cairo.get());
    }
    // Drawn last so that no window covers it.
    if (content.waiting) DrawWaitIndicator(cairo.get());
  }
  // Cairo requires a flush before the pixels are read directly. The drawing context has already
  // ended with the block above.
  cairo_surface_flush(frame_.get());
  // The view points into the frame without copying. The stride is divided by 4 to turn bytes into
  // pixels, and may exceed the width.
  FrameView view{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(frame_.get())),
                 cairo_image_surface_get_width(frame_.get()), cairo_image_surface_get_height(frame_.get()),
                 cairo_image_surface_get_stride(frame_.get()) / 4};
  ActiveDisplay().Present(view);
  // A window on a desktop names what the navigation bar names.
  ActiveDisplay().ShowTitle(content.title);
}

COLORREF DeviceScreen::Pixel(int x, int y) {
  std::lock_guard lock(mutex_);
  // Before the first Compose there is no frame, and that reads as CLR_INVALID just like a point
  // outside.
  if (!frame_ || x < 0 || y < 0 || x >= cairo_image_surface_get_width(frame_.get()) ||
      y >= cairo_image_surface_get_height(frame_.get()))
    return CLR_INVALID;
  const unsigned char* row = cairo_image_surface_get_data(frame_.get()) + y * cairo_image_surface_get_stride(frame_.get());
  std::uint32_t value;
  std::memcpy(&value, row + x * 4, sizeof(value));
  // Cairo keeps red in the high byte and COLORREF in the low one: a pixel 0x00FF8000 splits into
  // FF, 80 and 00 and returns as 0x000080FF.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

bool DeviceScreen::SavePng(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (!frame_) return false;
  return cairo_surface_write_to_png(frame_.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace quorix::screen

namespace quorix {

COLORREF ScreenPixel(int x, int y) { return screen::DeviceScreen::Instance().Pixel(x, y); }

bool SaveScreenSnapshot(const std::filesystem::path& file) { return screen::DeviceScreen::Instance().SavePng(file); }

}  // namespace quorix
