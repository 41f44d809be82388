// The find tool's screen on the headless display (240 x 320, or the size that
// QUORIX_SCREEN gives; CTest runs it at 480 x 640 too), run in this process
// from start-up to the end of its message loop: the main window above the menu
// bar of menu 316, the find dialog filling it and laid out for the screen's
// width, each selector in the form it starts in, and the drop-down button of
// the scope selector showing its arrow above the label beside it.
#include <gtest/gtest.h>

#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "platform/display.h"
#include "platform/icons.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace {

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

WideString Text(HWND window) {
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  return WideString(text);
}

// True when some pixel inside the rectangle is darker than mid-grey.
bool ShowsADarkPixel(const RECT& rect) {
  for (LONG y = rect.top; y < rect.bottom; ++y)
    for (LONG x = rect.left; x < rect.right; ++x) {
      const COLORREF pixel = quorix::ScreenPixel(x, y);
      if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128) return true;
    }
  return false;
}

TEST(FindScreen, TheMainWindowAndTheFindDialogFitTheScreen) {
  quorix::testing::TempDevice device;
  quorix::UseHeadlessDisplay();
  ASSERT_TRUE(StartFindApp(GetModuleHandleW(nullptr), u"", SW_SHOW));
  quorix::PumpMessagesUntilIdle();
  HWND main = FindWindowW(u"Quorix Find App", nullptr);
  HWND dialog = MainFindDialog();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND menuBar = SHFindMenuBar(main);
  ASSERT_NE(menuBar, nullptr) << "no menu bar from menu 316";

  // The window's class holds the program's icon, group 1 of its own resources.
  const HICON classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(main, GCLP_HICON));
  ASSERT_NE(classIcon, nullptr);
  EXPECT_EQ(classIcon, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ProgramIcon)));
  WNDCLASSW registered{};
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"Quorix Find App", &registered));
  EXPECT_EQ(registered.hIcon, classIcon);
  ICONINFO iconInfo{};
  ASSERT_TRUE(GetIconInfo(classIcon, &iconInfo));
  BITMAP iconSize{};
  GetObjectW(iconInfo.hbmColor, sizeof(BITMAP), &iconSize);
  EXPECT_EQ(iconSize.bmWidth, GetSystemMetrics(SM_CXICON));
  DeleteObject(iconInfo.hbmColor);
  DeleteObject(iconInfo.hbmMask);

  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const RECT window = ScreenRect(main);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.right, screen.right);
  EXPECT_LE(window.bottom, ScreenRect(menuBar).top) << "the main window runs under the menu bar";
  EXPECT_EQ(ScreenRect(menuBar).bottom, screen.bottom);

  RECT client{};
  GetClientRect(main, &client);
  const RECT area = ScreenRect(dialog);
  EXPECT_EQ(area.right - area.left, client.right);
  EXPECT_EQ(area.bottom - area.top, client.bottom);

  auto item = [&](int id) { return GetDlgItem(dialog, id); };
  const RECT find = ScreenRect(item(IDC_FIND_BUTTON));
  const RECT list = ScreenRect(item(IDC_FIND_RESULTS));
  EXPECT_EQ(find.right, area.right);
  EXPECT_EQ(find.top, area.top);
  EXPECT_EQ(list.right, area.right);
  EXPECT_EQ(list.bottom, area.bottom);
  for (int id : {IDC_FIND_TEXT, IDC_FIND_SCOPE}) EXPECT_EQ(ScreenRect(item(id)).right, find.left - 1) << id;
  for (int id : {IDC_FIND_TEXT_DROP, IDC_FIND_SCOPE_DROP}) EXPECT_EQ(ScreenRect(item(id)).right, find.left - 2) << id;

  // The search field starts in edit form, the scope selector in label form.
  struct Shown {
    int id;
    bool visible;
  };
  for (const Shown& each : {Shown{IDC_FIND_TEXT, true}, Shown{IDC_FIND_TEXT_LABEL, false},
                            Shown{IDC_FIND_TEXT_DROP, false}, Shown{IDC_FIND_SCOPE, false},
                            Shown{IDC_FIND_SCOPE_LABEL, true}, Shown{IDC_FIND_SCOPE_DROP, true}})
    EXPECT_EQ(IsWindowVisible(item(each.id)) != FALSE, each.visible) << each.id;
  EXPECT_EQ(Text(item(IDC_FIND_TEXT)), u"< ... >");
  EXPECT_FALSE(Text(item(IDC_FIND_SCOPE_LABEL)).empty());
  EXPECT_TRUE(ShowsADarkPixel(ScreenRect(item(IDC_FIND_SCOPE_DROP)))) << "the scope's drop-down arrow is covered";

  // Closing the window ends the loop with 0.
  SendMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunFindMessageLoop(), 0);
  EndFindApp();
}

}  // namespace
