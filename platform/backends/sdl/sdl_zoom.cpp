// Zoom steps of the SDL window (see sdl_zoom.h).
#include "sdl/sdl_zoom.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quorix::display {

// Picks and steps the window scale without keeping state. A setting counts when the whole string
// is a number in range; "3x" or "9" falls through to the desktop rule.
int ChooseZoom(const char* setting, int desktopHeight, int screenHeight) {
  if (setting && *setting) {
    int asked = 0;
    const char* end = setting + std::strlen(setting);
    auto [stop, error] = std::from_chars(setting, end, asked);
    if (error == std::errc() && stop == end && asked >= 1 && asked <= kLargestZoom) return asked;
  }
  if (desktopHeight <= 0 || screenHeight <= 0) return 1;
  // Integer division rounds down: 1080 * 3 / 4 / 320 is 810 / 320, so 2.
  return std::clamp(desktopHeight * 3 / 4 / screenHeight, 1, kLargestZoom);
}

int StepZoom(int zoom, int direction) { return std::clamp(zoom + (direction > 0 ? 1 : -1), 1, kLargestZoom); }

}  // namespace quorix::display
