// Text measuring and DrawTextW's flags, checked on the composed screen.
#include <fstream>
#include <functional>
#include <vector>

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
  // Never narrower; wider only where the bold face has outlines of its own
  // (an emboldened normal face keeps the normal advances).
  EXPECT_GE(Extent(dc, u"WWWW").cx, wide.cx);
  SelectObject(dc, large);
  EXPECT_GT(Extent(dc, u"WWWW").cy, wide.cy * 3 / 2);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  for (HFONT font : {normal, bold, large}) EXPECT_TRUE(DeleteObject(font));
}

// A positive height is the platform's cell (ascent + descent of the face's
// platform metrics, 2472 units of Tahoma's 2048 per em), a negative one the
// em: the same text is narrower by that ratio, whatever other tables say.
TEST_F(TextTest, PositiveHeightIsTheCellHeight) {
  HDC dc = GetDC(nullptr);
  constexpr double TahomaEmPerCell = 2048.0 / 2472.0;
  for (LONG height : {13, 20, 32, 64}) {
    HFONT cell = MakeFont(height);
    HFONT em = MakeFont(-height);
    HGDIOBJ previous = SelectObject(dc, cell);
    const double cellWidth = Extent(dc, u"0123456789 0123456789 0123456789").cx;
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    EXPECT_LE(metrics.tmHeight, height + 1) << height;
    SelectObject(dc, em);
    const double emWidth = Extent(dc, u"0123456789 0123456789 0123456789").cx;
    EXPECT_NEAR(cellWidth / emWidth, TahomaEmPerCell, 2.0 / emWidth + 0.01) << height;
    SelectObject(dc, previous);
    DeleteObject(cell);
    DeleteObject(em);
  }
  ReleaseDC(nullptr, dc);
}

// How dark the drawn pixels of an area are, summed (0 for white, 1 for black).
double InkSum(const RECT& area, const std::function<COLORREF(int, int)>& pixel) {
  double sum = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) sum += 1.0 - GetGValue(pixel(x, y)) / 255.0;
  return sum;
}

// The bold face draws heavier strokes than the normal one at both screen
// sizes' list fonts, not the normal strokes spread over bold widths.
TEST_F(TextTest, BoldDrawsHeavierStrokes) {
  const RECT area{0, 0, 240, 60};
  for (LONG height : {13, 26}) {
    SCOPED_TRACE(height);
    double ink[2] = {};
    for (int bold = 0; bold < 2; ++bold) {
      HFONT font = MakeFont(height, bold ? FW_BOLD : FW_NORMAL);
      Paint([&](HDC dc) {
        HGDIOBJ previous = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT box = area;
        DrawTextW(dc, u"llllllll", -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, previous);
      });
      ink[bold] = InkSum(area, [this](int x, int y) { return Pixel(x, y); });
      DeleteObject(font);
    }
    ASSERT_GT(ink[0], 0) << "nothing drawn";
    // Eight stems: a bold stem is about twice as wide as a normal one.
    EXPECT_GT(ink[1], ink[0] * 1.4);
  }
}

// Glyphs sit where the font's advances put them: a row of one letter and a
// space shows the same distance from each letter to the next, not whole pixels rounded
// one glyph at a time (which alternates between two distances a pixel apart).
TEST_F(TextTest, GlyphsKeepTheirFractionalPositions) {
  for (LONG height : {-11, -21}) {
    SCOPED_TRACE(height);
    HFONT font = MakeFont(height);
    Paint([&](HDC dc) {
      HGDIOBJ previous = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      RECT box{2, 2, 240, 60};
      DrawTextW(dc, u"l l l l l l l l l l l l", -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, previous);
    });
    // The ink centre of each stem, from the darkness of each column, its
    // antialiased edges included.
    std::vector<double> columns(240);
    for (int x = 0; x < 240; ++x)
      for (int y = 0; y < 60; ++y) columns[x] += 1.0 - GetGValue(Pixel(x, y)) / 255.0;
    constexpr double stem = 0.01;
    std::vector<double> centres;
    double weighted = 0, total = 0;
    for (int x = 0; x < 240; ++x) {
      if (columns[x] > stem) {
        weighted += columns[x] * x;
        total += columns[x];
      } else if (total > 0) {
        centres.push_back(weighted / total);
        weighted = total = 0;
      }
    }
    ASSERT_EQ(centres.size(), 12u);
    double nearest = 1e9, farthest = 0;
    for (std::size_t index = 1; index < centres.size(); ++index) {
      nearest = std::min(nearest, centres[index] - centres[index - 1]);
      farthest = std::max(farthest, centres[index] - centres[index - 1]);
    }
    EXPECT_LT(farthest - nearest, 0.5);
    DeleteObject(font);
  }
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
  HDC screen = GetDC(nullptr);
  const LONG cellHeight = Extent(screen, u"Mm").cy;
  ReleaseDC(nullptr, screen);
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Paint([&](HDC dc) {
      SetBkMode(dc, mode);
      SetBkColor(dc, RGB(255, 0, 0));
      RECT target{10, 10, 200, 60};
      DrawTextW(dc, u"Mm", -1, &target, DT_LEFT | DT_SINGLELINE);
    });
    // The cell's bottom row lies below the glyphs, in the descent.
    EXPECT_EQ(Pixel(12, 10 + cellHeight - 1) == RGB(255, 0, 0), mode == OPAQUE);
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
