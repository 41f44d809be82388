// DpiMetrics: the screen's resolution, read once at start-up, and the one
// scaling rule by which the find tool turns lengths designed for a 96-dpi
// screen into pixels: (n x dpi + 48) / 96, truncated toward zero.
//
// Example: at 131 dpi, scaleY(26) is (26 x 131 + 48) / 96 = 35.
#pragma once

#include "platform/types.h"

struct DpiMetrics {
  int dpiX = 96;
  int dpiY = 96;

  int scaleX(int n) const { return (n * dpiX + 48) / 96; }
  int scaleY(int n) const { return (n * dpiY + 48) / 96; }
  // From 192 dpi on the program draws with its high-resolution pictures.
  bool HighResolution() const { return dpiX >= 192; }
  // The height of the program's fonts: lowResolutionPixels on an ordinary
  // screen, an 8-point character height (a negative height) on a
  // high-resolution one.
  LONG FontHeight(LONG lowResolutionPixels) const {
    return HighResolution() ? -(8 * dpiY) / 72 : lowResolutionPixels;
  }
};

// Reads the metrics from a screen device context on the first call; later
// calls keep what was read.
const DpiMetrics& ReadDpiMetrics();
// The metrics read by ReadDpiMetrics (96 dpi before that).
const DpiMetrics& Dpi();
