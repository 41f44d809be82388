// The real window's zoom steps: the QUORIX_ZOOM setting when it names a step,
// else the largest whole step that fits in three quarters of the desktop's
// height; Ctrl+plus and Ctrl+minus step within the bounds.
#include <gtest/gtest.h>

#include "sdl/sdl_zoom.h"

namespace {

using quorix::display::ChooseZoom;
using quorix::display::kLargestZoom;
using quorix::display::StepZoom;

TEST(WindowZoom, StartsAtTheSettingOrTheLargestStepThatFits) {
  struct Case {
    const char* setting;
    int desktopHeight, screenHeight, zoom;
  };
  const Case cases[] = {
      {nullptr, 1080, 320, 2},   // 810 high: two steps of 320
      {nullptr, 1440, 320, 3},   // 1080: three
      {nullptr, 2160, 640, 2},   // the large screen on a 4K desktop
      {nullptr, 1080, 640, 1},   // never below one step
      {nullptr, 480, 320, 1},
      {nullptr, 0, 320, 1},      // desktop unknown
      {"3", 1080, 320, 3},       // the setting wins, even beyond the desktop
      {"1", 2160, 320, 1},
      {"0", 1080, 320, 2},       // not a step: the default
      {"two", 1080, 320, 2},
      {"2x", 1080, 320, 2},
      {"99", 1080, 320, 2},
      {"", 1440, 320, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseZoom(c.setting, c.desktopHeight, c.screenHeight), c.zoom)
        << (c.setting ? c.setting : "unset") << " on " << c.desktopHeight << " for " << c.screenHeight;
}

TEST(WindowZoom, StepsStayWithinTheBounds) {
  EXPECT_EQ(StepZoom(2, +1), 3);
  EXPECT_EQ(StepZoom(2, -1), 1);
  EXPECT_EQ(StepZoom(1, -1), 1);
  EXPECT_EQ(StepZoom(kLargestZoom, +1), kLargestZoom);
}

}  // namespace
