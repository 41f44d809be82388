// DpiMetrics: the scaling rule, the high-resolution threshold and what it
// chooses (pictures and font heights) at 96, 131, 191 and 192 dpi.
#include <gtest/gtest.h>

#include <string>

#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"

namespace {

struct DpiCase {
  int dpi;
  int scaled26;
  int scaled27;
  int scaled23;
  bool highResolution;
  LONG boldFontHeight;      // 13 pixels, or an 8-point character height
  int itemIconsBitmap;
  int itemIconsWidth;
};

class DpiMetricsAt : public ::testing::TestWithParam<DpiCase> {};

TEST_P(DpiMetricsAt, ScalesAndChoosesPicturesAndFonts) {
  const DpiCase& c = GetParam();
  DpiMetrics metrics{c.dpi, c.dpi};
  EXPECT_EQ(metrics.scaleY(26), c.scaled26);
  EXPECT_EQ(metrics.scaleY(27), c.scaled27);
  EXPECT_EQ(metrics.scaleX(23), c.scaled23);
  EXPECT_EQ(metrics.HighResolution(), c.highResolution);
  EXPECT_EQ(metrics.FontHeight(13), c.boldFontHeight);
  ImageStripChoice icons = ChooseImageStrip(metrics, ItemIconsHiResBitmap, ItemIconsBitmap, 16);
  EXPECT_EQ(icons.bitmap, c.itemIconsBitmap);
  EXPECT_EQ(icons.width, c.itemIconsWidth);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DpiMetricsAt,
                         ::testing::Values(DpiCase{96, 26, 27, 23, false, 13, 103, 16},
                                           // (26 x 131 + 48) / 96 = 35.98 truncates to 35.
                                           DpiCase{131, 35, 37, 31, false, 13, 103, 16},
                                           // Just below the threshold: the 96-dpi pictures and font.
                                           DpiCase{191, 52, 54, 46, false, 13, 103, 16},
                                           DpiCase{192, 52, 54, 46, true, -21, 114, 32}),
                         [](const ::testing::TestParamInfo<DpiCase>& info) {
                           return "dpi" + std::to_string(info.param.dpi);
                         });

TEST(DpiMetrics, HorizontalAndVerticalScaleIndependently) {
  DpiMetrics metrics{192, 96};
  EXPECT_EQ(metrics.scaleX(16), 32);
  EXPECT_EQ(metrics.scaleY(16), 16);
  // The threshold follows the horizontal resolution, the font height the vertical one.
  EXPECT_TRUE(metrics.HighResolution());
  EXPECT_EQ(metrics.FontHeight(13), -(8 * 96) / 72);
}

}  // namespace
