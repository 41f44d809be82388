// The wait cursor as the handheld shows it: a ring of coloured segments in the
// middle of the screen, drawn over everything else.
#include <cmath>

#include "platform/screen.h"
#include "screen/device_screen.h"

namespace quorix::screen {

void DrawWaitIndicator(cairo_t* frame) {
  const ScreenMetrics& metrics = DeviceScreenMetrics();
  double centerX = metrics.width / 2.0;
  double centerY = metrics.height / 2.0;
  double radius = ScaleToScreen(14);
  constexpr int kSegments = 8;
  constexpr COLORREF kColors[2] = {RGB(0xE0, 0x20, 0x20), RGB(0x20, 0x40, 0xE0)};
  gdi::ContextSave guard(frame);
  cairo_set_line_width(frame, ScaleToScreen(6));
  for (int segment = 0; segment < kSegments; ++segment) {
    double start = segment * 2 * M_PI / kSegments;
    gdi::SetSourceColor(frame, kColors[segment % 2]);
    cairo_new_sub_path(frame);
    cairo_arc(frame, centerX, centerY, radius, start, start + 2 * M_PI / kSegments);
    cairo_stroke(frame);
  }
}

}  // namespace quorix::screen
