// The device screen at its two resolutions: device capabilities, metrics,
// the work area, fonts and the composed frame follow the device setting.
#include <stdlib.h>

#include "painted_window.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

// One screen setting and what it must lead to: the text put in QUORIX_SCREEN, then the expected
// density and size in pixels.
struct Resolution {
  const char* setting;
  int dpi;
  int width;
  int height;
};

// PaintedWindowTest already brings the gtest fixture base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second one.
class DpiTest : public PaintedWindowTest, public ::testing::WithParamInterface<Resolution> {
 protected:
  void SetUp() override {
    ::setenv("QUORIX_SCREEN", GetParam().setting, 1);
    // The variable must be set before the reload, and the reload must come before the base SetUp,
    // so that the window is made for the new screen.
    ReloadScreenSettingForTesting();
    PaintedWindowTest::SetUp();
  }
  void TearDown() override {
    // The window goes first, while its resolution still holds; then the default setting returns
    // for later tests in this process.
    PaintedWindowTest::TearDown();
    ::unsetenv("QUORIX_SCREEN");
    ReloadScreenSettingForTesting();
  }
};

TEST_P(DpiTest, ScreenFollowsTheDeviceSetting) {
  const Resolution& expected = GetParam();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), expected.dpi);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), expected.dpi);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), expected.width);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), expected.width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), expected.height);
  // Sizes are given for 96 dpi and scaled: 13 stays 13 at 96 dpi and becomes 26 at 192.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 13 * expected.dpi / 96);
  EXPECT_EQ(ScaleToScreen(26), 26 * expected.dpi / 96);
  EXPECT_EQ(ScaleToScreen(27), 27 * expected.dpi / 96);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The strip above the work area scales as well, ending at 26 or 52; the bottom stays at the
  // screen's edge.
  EXPECT_EQ(work.top, 26 * expected.dpi / 96);
  EXPECT_EQ(work.bottom, expected.height);
}

TEST_P(DpiTest, FramesAndDefaultWindowsFillTheScreen) {
  const Resolution& expected = GetParam();
  Paint([](HDC dc) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT corner{0, 0, 4, 4};
    FillRect(dc, &corner, black);
  });
  RECT rect;
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right, expected.width);
  EXPECT_EQ(rect.bottom, expected.height);
  EXPECT_EQ(ScreenPixel(expected.width - 1, expected.height - 1), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(expected.width, expected.height - 1), CLR_INVALID);
  // The black corner was filled at (0, 0) of the window's DC, so finding it at rect.top shows that
  // painting is offset to the window's place on the screen.
  EXPECT_EQ(ScreenPixel(0, rect.top), RGB(0, 0, 0));
  EXPECT_NE(ScreenPixel(0, rect.top - 1), RGB(255, 255, 255));  // the navigation bar
}

TEST_P(DpiTest, PointSizedFontsScaleWithTheResolution) {
  HDC screen = GetDC(nullptr);
  // A negative height asks for the em size rather than the cell height. Integer division drops the
  // fraction: 8 points give 768 / 72 = 10 pixels at 96 dpi and 1536 / 72 = 21 at 192.
  HFONT font = MakeFont(-(8 * GetDeviceCaps(screen, LOGPIXELSY)) / 72);
  HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics;
  GetTextMetricsW(screen, &metrics);
  int expectedEm = 8 * GetParam().dpi / 72;
  EXPECT_GE(metrics.tmHeight, expectedEm);
  // The cell height may exceed the em by up to half, since the exact value depends on the font: 10
  // to 15 pixels, or 21 to 31.
  EXPECT_LE(metrics.tmHeight, expectedEm * 3 / 2);
  // The font must leave the DC before it is deleted.
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DpiTest,
                         ::testing::Values(Resolution{"240x320", 96, 240, 320}, Resolution{"480x640", 192, 480, 640}),
                         [](const ::testing::TestParamInfo<Resolution>& info) {
                           return "Dpi" + std::to_string(info.param.dpi);
                         });

}  // namespace
}  // namespace quorix::testing
