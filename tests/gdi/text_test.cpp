// Text measuring and DrawTextW's flags, checked on the composed screen.
#include <fstream>

#include "painted_window.h"

namespace quorix::testing {
namespace {

using TextTest = PaintedWindowTest;

SIZE Extent(HDC dc, const char16_t* text) {
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(WideLength(text)), &size));
  return size;
}

TEST_F(TextTest, MeasuringFollowsTheTextAndTheFont) {
  HDC dc = GetDC(nullptr);
  HFONT normal = MakeFont(-13);
  HFONT bold = MakeFont(-13, FW_BOLD);
  HFONT large = MakeFont(-26);
  HGDIOBJ previous = SelectObject(dc, normal);
  SIZE narrow = Extent(dc, u"iiii");
  SIZE wide = Extent(dc, u"WWWW");
  EXPECT_LT(narrow.cx, wide.cx);
  EXPECT_EQ(narrow.cy, wide.cy);
  TEXTMETRICW metrics;
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  EXPECT_EQ(metrics.tmHeight, wide.cy);
  EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
  EXPECT_GE(metrics.tmHeight, 13);
  EXPECT_LE(metrics.tmHeight, 18);

  RECT box{0, 0, 1000, 0};
  EXPECT_EQ(DrawTextW(dc, u"WWWW", -1, &box, DT_CALCRECT | DT_SINGLELINE), wide.cy);
  EXPECT_EQ(box.right, wide.cx);
  EXPECT_EQ(box.bottom, wide.cy);

  int extents[4];
  int fit = 0;
  SIZE whole;
  ASSERT_TRUE(GetTextExtentExPointW(dc, u"WWWW", 4, wide.cx / 2, &fit, extents, &whole));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(extents[3], wide.cx);
  EXPECT_LT(extents[0], extents[1]);

  SelectObject(dc, bold);
  EXPECT_GT(Extent(dc, u"WWWW").cx, wide.cx);
  SelectObject(dc, large);
  EXPECT_GT(Extent(dc, u"WWWW").cy, wide.cy * 3 / 2);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  for (HFONT font : {normal, bold, large}) EXPECT_TRUE(DeleteObject(font));
}

TEST_F(TextTest, PositiveHeightIsTheCellHeight) {
  HDC dc = GetDC(nullptr);
  for (LONG height : {13, 20, 32}) {
    HFONT font = MakeFont(height);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    EXPECT_NEAR(metrics.tmHeight, height, 1) << height;
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
}

TEST_F(TextTest, PrefixCharactersAreResolvedUnlessNoPrefix) {
  HDC dc = GetDC(nullptr);
  RECT withPrefix{0, 0, 0, 0}, noPrefix{0, 0, 0, 0}, plain{0, 0, 0, 0};
  DrawTextW(dc, u"&File", -1, &withPrefix, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, u"&File", -1, &noPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  DrawTextW(dc, u"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(withPrefix.right, plain.right);
  EXPECT_GT(noPrefix.right, plain.right);
  ReleaseDC(nullptr, dc);
}

struct Placement {
  const char* name;
  UINT format;
  bool centredX, rightX, centredY;
};

TEST_F(TextTest, AlignmentFlagsPlaceTheInk) {
  const RECT box{20, 20, 220, 120};
  for (Placement placement : {Placement{"left top", DT_LEFT | DT_SINGLELINE, false, false, false},
                              Placement{"centre", DT_CENTER | DT_VCENTER | DT_SINGLELINE, true, false, true},
                              Placement{"right", DT_RIGHT | DT_SINGLELINE, false, true, false},
                              Placement{"vertical centre without single line", DT_VCENTER | DT_NOCLIP, false, false, true}}) {
    SCOPED_TRACE(placement.name);
    int returned = 0;
    Paint([&](HDC dc) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      RECT target = box;
      returned = DrawTextW(dc, u"Hello", -1, &target, placement.format);
    });
    RECT ink = InkBox(RECT{0, 0, 240, 160});
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    if (placement.centredX) EXPECT_NEAR((ink.left + ink.right) / 2, (box.left + box.right) / 2, 3);
    else if (placement.rightX) EXPECT_NEAR(ink.right, box.right, 3);
    else EXPECT_NEAR(ink.left, box.left, 3);
    if (placement.centredY) {
      EXPECT_NEAR((ink.top + ink.bottom) / 2, (box.top + box.bottom) / 2, 4);
      EXPECT_GT(returned, (box.bottom - box.top) / 2);  // the distance to the bottom of the text
    } else {
      EXPECT_LT(ink.top, box.top + 6);
    }
  }
}

TEST_F(TextTest, TextIsClippedToItsBoxUnlessNoClip) {
  const RECT box{20, 20, 50, 40};
  for (UINT extra : {0u, DT_NOCLIP}) {
    Paint([&](HDC dc) {
      SetBkMode(dc, TRANSPARENT);
      RECT target = box;
      DrawTextW(dc, u"A rather long line of text", -1, &target, DT_LEFT | DT_SINGLELINE | extra);
    });
    RECT beyond = InkBox(RECT{box.right, 0, 240, 100});
    bool inkBeyond = beyond.left < beyond.right;
    EXPECT_EQ(inkBeyond, extra == DT_NOCLIP);
  }
}

TEST_F(TextTest, OpaqueBackgroundFillsBehindTheText) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Paint([&](HDC dc) {
      SetBkMode(dc, mode);
      SetBkColor(dc, RGB(255, 0, 0));
      RECT target{10, 10, 200, 60};
      DrawTextW(dc, u"Mm", -1, &target, DT_LEFT | DT_SINGLELINE);
    });
    // The cell's top row lies above the glyphs, in the internal leading.
    EXPECT_EQ(Pixel(12, 10) == RGB(255, 0, 0), mode == OPAQUE);
    EXPECT_EQ(Pixel(12, 70), RGB(255, 255, 255));
  }
}

TEST_F(TextTest, FillsAndLinesLandOnWholePixels) {
  Paint([](HDC dc) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT square{10, 10, 20, 20};
    FillRect(dc, &square, blue);
    DeleteObject(blue);
    MoveToEx(dc, 30, 30, nullptr);
    LineTo(dc, 40, 30);
    LineTo(dc, 40, 45);
  });
  EXPECT_EQ(Pixel(10, 10), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(19, 19), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(20, 20), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(9, 9), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(39, 30), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(40, 30), RGB(0, 0, 0));  // the start of the second line
  EXPECT_EQ(Pixel(40, 44), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(40, 45), RGB(255, 255, 255));  // the end point is left out
  EXPECT_EQ(Pixel(35, 31), RGB(255, 255, 255));
}

TEST_F(TextTest, SnapshotWritesTheScreenAsPng) {
  Paint([](HDC dc) {
    RECT target{0, 0, 240, 40};
    DrawTextW(dc, u"Snapshot", -1, &target, DT_CENTER | DT_SINGLELINE);
  });
  std::filesystem::path file = device_.path() / "screen.png";
  ASSERT_TRUE(SaveScreenSnapshot(file));
  std::ifstream in(file, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

}  // namespace
}  // namespace quorix::testing
