// Reads the process's DpiMetrics (see dpi_metrics.h).
#include "find/shell/dpi_metrics.h"

#include "platform/gdi.h"
#include "platform/windows.h"

namespace {

// Keeps one DpiMetrics for the process. The first read overwrites it in place, so references
// handed out earlier see the new values.
DpiMetrics& Metrics() {
  static DpiMetrics metrics;
  return metrics;
}

}  // namespace

const DpiMetrics& ReadDpiMetrics() {
  static bool read = false;
  if (!read) {
    // Set before the screen is asked: a failed GetDC is not tried again, and 96 dpi stays.
    read = true;
    HDC screen = GetDC(nullptr);
    if (screen) {
      Metrics().dpiX = GetDeviceCaps(screen, LOGPIXELSX);
      Metrics().dpiY = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
  }
  return Metrics();
}

const DpiMetrics& Dpi() { return Metrics(); }
