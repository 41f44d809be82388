// The find tool's icon group 1, embedded in this test program as in QuorixFind:
// loaded through the platform's icon calls at the sizes its images have and at
// one they do not, with the image of the most colours chosen for each size.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/icons.h"
#include "platform/kernel.h"
#include "platform/windows.h"

namespace {

constexpr COLORREF Glass = RGB(190, 225, 255);  // the magnifier's lens; only the 256-colour images have it

struct Pixels {
  explicit Pixels(HBITMAP bitmap) : bitmap(bitmap), dc(CreateCompatibleDC(nullptr)) {
    old = SelectObject(dc, bitmap);
    GetObjectW(bitmap, sizeof(BITMAP), &size);
  }
  ~Pixels() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old = nullptr;
  BITMAP size{};
};

HINSTANCE Own() { return GetModuleHandleW(nullptr); }

TEST(ProgramIcon, EachSizeLoadsAtThatSizeWithItsMask) {
  struct Case {
    int size;
    bool ownImage;  // the group holds an image of this size
  } cases[] = {{16, true}, {32, true}, {24, false}, {48, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    HICON icon = static_cast<HICON>(LoadImageW(Own(), MAKEINTRESOURCEW(1), IMAGE_ICON, c.size, c.size, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    Pixels color(info.hbmColor), mask(info.hbmMask);
    EXPECT_EQ(color.size.bmWidth, c.size);
    EXPECT_EQ(color.size.bmHeight, c.size);
    EXPECT_EQ(mask.size.bmWidth, c.size);
    EXPECT_EQ(mask.size.bmHeight, c.size);
    // The top-left corner lies outside the drawn page; the middle is on it.
    EXPECT_EQ(mask.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(mask.At(c.size / 2, c.size / 2), RGB(0, 0, 0));
    EXPECT_EQ(color.At(0, 0), RGB(0, 0, 0)) << "transparent pixels are black in the colour image";
    // The lens centre, at (19, 18) of 32: drawn from a 256-colour image.
    if (c.ownImage) {
      EXPECT_EQ(color.At(19 * c.size / 32, 18 * c.size / 32), Glass);
    }
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconInfo(icon, &info)) << "a destroyed icon is gone";
  }
}

TEST(ProgramIcon, LoadIconGivesOneSharedIconAtTheSystemSize) {
  HICON icon = LoadIconW(Own(), MAKEINTRESOURCEW(1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(Own(), MAKEINTRESOURCEW(1)), icon);
  EXPECT_TRUE(DestroyIcon(icon));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info)) << "a shared icon outlives DestroyIcon";
  Pixels color(info.hbmColor), mask(info.hbmMask);
  EXPECT_EQ(color.size.bmWidth, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(color.size.bmHeight, GetSystemMetrics(SM_CYICON));
}

TEST(ProgramIcon, MissingGroupsAndBadArgumentsAreRefused) {
  SetLastError(0);
  EXPECT_EQ(LoadIconW(Own(), MAKEINTRESOURCEW(2)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // An image of group 1 is not a group.
  EXPECT_EQ(LoadImageW(Own(), MAKEINTRESOURCEW(3), IMAGE_ICON, 16, 16, 0), nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadImageW(Own(), MAKEINTRESOURCEW(1), IMAGE_ICON, -1, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DestroyIcon(nullptr));
}

}  // namespace
