// How large the SDL window shows the device screen: a whole number of window
// pixels per device pixel (a zoom step), so that the screen stays sharp.
#pragma once

namespace quorix::display {

constexpr int kLargestZoom = 8;

// The step to start with: the QUORIX_ZOOM setting when it names one (1 to
// kLargestZoom), else the largest step whose screen height fits in three
// quarters of the desktop's height (at least 1; desktopHeight 0 if unknown).
int ChooseZoom(const char* setting, int desktopHeight, int screenHeight);

// One step larger (+1) or smaller (-1), kept within 1 and kLargestZoom.
int StepZoom(int zoom, int direction);

}  // namespace quorix::display
