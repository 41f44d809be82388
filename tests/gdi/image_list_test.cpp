// Image lists and bitmaps from the test program's own embedded resources
// (data/strip.bmp as bitmap 201, data/strip.png as bitmap 202).
#include "painted_window.h"
#include "platform/image_list.h"

namespace quorix::testing {
namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

using ImageListTest = PaintedWindowTest;

// A null instance finds the test program's own resources. Both bitmaps must decode to the same 8
// by 4 pixels, and an unknown id gives null.
TEST_F(ImageListTest, BitmapResourceIsFoundThroughTheProgramsInstance) {
  for (UINT id : {201u, 202u}) {
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
    ASSERT_TRUE(bitmap) << id;
    BITMAP description{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof(description), &description), static_cast<int>(sizeof(description)));
    EXPECT_EQ(description.bmWidth, 8);
    EXPECT_EQ(description.bmHeight, 4);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
}

TEST_F(ImageListTest, GreenMaskDrawsTransparently) {
  for (UINT id : {201u, 202u}) {
    SCOPED_TRACE(id);
    // The width of 4 cuts the 8-pixel strip into two images, and kGreen names the colour that
    // becomes transparent.
    HIMAGELIST images = ImageList_LoadImage(nullptr, MAKEINTRESOURCEW(id), 4, 0, kGreen, IMAGE_BITMAP, 0);
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    Paint([&](HDC dc) {
      // A yellow ground differs from the colours in the strip, so a yellow pixel afterwards means
      // that nothing was drawn there.
      HBRUSH yellow = CreateSolidBrush(kYellow);
      RECT area{0, 0, 60, 30};
      FillRect(dc, &area, yellow);
      DeleteObject(yellow);
      EXPECT_TRUE(ImageList_Draw(images, 0, dc, 10, 10, ILD_TRANSPARENT));
      EXPECT_TRUE(ImageList_Draw(images, 1, dc, 20, 10, ILD_TRANSPARENT));
      // Valid indexes are 0 and 1; one past the end fails.
      EXPECT_FALSE(ImageList_Draw(images, 2, dc, 30, 10, ILD_TRANSPARENT));
    });
    EXPECT_EQ(Pixel(10, 10), kYellow);  // a green corner of image 0
    EXPECT_EQ(Pixel(13, 13), kYellow);
    EXPECT_EQ(Pixel(11, 11), kRed);
    EXPECT_EQ(Pixel(20, 10), kBlue);
    EXPECT_EQ(Pixel(21, 11), kYellow);  // the green centre of image 1
    EXPECT_EQ(Pixel(24, 10), kYellow);  // beside the image: untouched
    EXPECT_TRUE(ImageList_Destroy(images));
    // A destroyed list is recognised as such: destroying it again fails and its count reads 0.
    EXPECT_FALSE(ImageList_Destroy(images));
    EXPECT_EQ(ImageList_GetImageCount(images), 0);
  }
}

TEST_F(ImageListTest, WithoutMaskTheGreenStays) {
  HIMAGELIST images = ImageList_LoadImage(nullptr, MAKEINTRESOURCEW(201), 4, 0, CLR_NONE, IMAGE_BITMAP, 0);
  ASSERT_TRUE(images);
  // ILD_TRANSPARENT alone hides nothing: the list was loaded with CLR_NONE and has no mask, so the
  // green corner is drawn.
  Paint([&](HDC dc) { ImageList_Draw(images, 0, dc, 10, 10, ILD_TRANSPARENT); });
  EXPECT_EQ(Pixel(10, 10), kGreen);
  ImageList_Destroy(images);
}

TEST_F(ImageListTest, NormalDrawingFillsWithTheBackgroundColour) {
  HIMAGELIST images = ImageList_LoadImage(nullptr, MAKEINTRESOURCEW(202), 4, 0, kGreen, IMAGE_BITMAP, 0);
  ASSERT_TRUE(images);
  // With ILD_NORMAL the masked pixels take the list's background colour instead of letting the
  // target show through, so the corner turns blue while the red stays.
  ImageList_SetBkColor(images, kBlue);
  Paint([&](HDC dc) { ImageList_Draw(images, 0, dc, 10, 10, ILD_NORMAL); });
  EXPECT_EQ(Pixel(10, 10), kBlue);
  EXPECT_EQ(Pixel(11, 11), kRed);
  ImageList_Destroy(images);
}

TEST_F(ImageListTest, MemoryContextCopiesWithBitBlt) {
  HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(201));
  ASSERT_TRUE(bitmap);
  Paint([&](HDC dc) {
    HDC memory = CreateCompatibleDC(dc);
    // SelectObject returns the bitmap the memory DC held before. It is put back below so that the
    // loaded bitmap is free of the DC when it is deleted.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_TRUE(previous);
    EXPECT_TRUE(BitBlt(dc, 50, 50, 8, 4, memory, 0, 0, SRCCOPY));
    SelectObject(memory, previous);
    DeleteDC(memory);
  });
  // The copy includes the green, as BitBlt knows no mask. x = 54 is column 4 of the strip, where
  // the second image begins.
  EXPECT_EQ(Pixel(50, 50), kGreen);
  EXPECT_EQ(Pixel(51, 51), kRed);
  EXPECT_EQ(Pixel(54, 50), kBlue);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace quorix::testing
