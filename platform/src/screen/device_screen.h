// The device screen as one image: composes a frame from the navigation bar with
// the foreground window's title, the top-level windows' layers over it (bottom
// to top) and, while the wait cursor is set, the wait indicator; then hands it
// to the display backend. The last frame stays readable for snapshots.
#pragma once

#include <filesystem>
#include <mutex>
#include <span>

#include "gdi/cairo_handles.h"
#include "platform/wide_string.h"

namespace quorix::screen {

struct ScreenLayer {
  cairo_surface_t* surface;
  RECT rect;  // screen coordinates
};

struct ScreenContent {
  std::span<const ScreenLayer> layers;  // bottom first
  WideStringView title;                 // shown in the navigation bar
  bool waiting = false;                 // the wait cursor is set
};

class DeviceScreen {
 public:
  static DeviceScreen& Instance();

  // Composes and presents one frame.
  void Compose(const ScreenContent& content);
  // Pixel of the last frame (CLR_INVALID outside or before the first frame).
  COLORREF Pixel(int x, int y);
  bool SavePng(const std::filesystem::path& file);

 private:
  void EnsureFrame();

  std::mutex mutex_;
  gdi::SurfacePtr frame_;
};

// Pieces of the frame: the bar below the layers, the indicator above them.
void DrawNavigationBar(cairo_t* frame, WideStringView title);
void DrawWaitIndicator(cairo_t* frame);

}  // namespace quorix::screen
