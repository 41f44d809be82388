// The menu bar as a person uses it: taps on its items on the headless screen,
// the commands its owner receives, its popup and the bar disabled as a whole.
#include <gtest/gtest.h>

#include "headless_test_support.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "test_resource_ids.h"

namespace quorix::testing {
namespace {

class MenuBarTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    library_ = LoadLibraryW(u"quorixtestres");
    ASSERT_NE(library_, nullptr);
    owner_ = TopLevel(u"Owner");
    PumpMessagesUntilIdle();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    FreeLibrary(library_);
  }

  SHMENUBARINFO Record(DWORD flags = 0) const {
    SHMENUBARINFO info{};
    info.cbSize = sizeof(info);
    info.hwndParent = owner_;
    info.dwFlags = flags;
    info.nToolBarId = kMenuBar;
    info.hInstRes = library_;
    return info;
  }
  HWND CreateBar() {
    SHMENUBARINFO info = Record();
    EXPECT_TRUE(SHCreateMenuBar(&info));
    PumpMessagesUntilIdle();
    MessageLog::Instance().Clear();
    return info.hwndMB;
  }
  // Taps `x` pixels into the bar, halfway up, and runs the messages it causes.
  void TapBar(HWND bar, int x) {
    RECT rect{};
    GetWindowRect(bar, &rect);
    SyntheticTap(POINT{rect.left + x, (rect.top + rect.bottom) / 2});
    PumpMessagesUntilIdle();
  }
  std::vector<WPARAM> CommandsToOwner() const {
    std::vector<WPARAM> commands;
    for (const LoggedMessage& entry : MessageLog::Instance().Of(WM_COMMAND))
      if (entry.window == owner_) commands.push_back(entry.wParam);
    return commands;
  }

  HINSTANCE library_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(MenuBarTest, SitsAcrossTheBottomOfTheScreenAndBelongsToItsOwner) {
  HWND bar = CreateBar();
  ASSERT_NE(bar, nullptr);
  RECT rect{};
  GetWindowRect(bar, &rect);
  const ScreenMetrics& screen = DeviceScreenMetrics();
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, screen.width);
  EXPECT_EQ(rect.bottom, screen.height);
  EXPECT_EQ(rect.bottom - rect.top, ScaleToScreen(26));
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(SHFindMenuBar(owner_), bar);
  EXPECT_EQ(SHFindMenuBar(bar), nullptr);

  DestroyWindow(owner_);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_EQ(SHFindMenuBar(owner_), nullptr);
}

TEST_F(MenuBarTest, RejectsBadRecordsAndMissingMenus) {
  struct Case {
    const char* what;
    DWORD cbSize;
    UINT menu;
    bool ownerValid;
  };
  const Case cases[] = {
      {"wrong record size", 20, kMenuBar, true},
      {"no such menu", sizeof(SHMENUBARINFO), 9999, true},
      {"no owner", sizeof(SHMENUBARINFO), kMenuBar, false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    SHMENUBARINFO info = Record();
    info.cbSize = entry.cbSize;
    info.nToolBarId = entry.menu;
    if (!entry.ownerValid) info.hwndParent = nullptr;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(info.hwndMB, nullptr);
  }
  EXPECT_FALSE(SHCreateMenuBar(nullptr));
  EXPECT_EQ(SHFindMenuBar(owner_), nullptr);
}

TEST_F(MenuBarTest, AcceptsThePlatformRecordSizeAndAnEmptyBar) {
  SHMENUBARINFO info = Record(SHCMBF_EMPTYBAR);
  info.cbSize = kShMenuBarInfoPlatformSize;
  info.nToolBarId = 9999;  // not looked at for an empty bar
  ASSERT_TRUE(SHCreateMenuBar(&info));
  ASSERT_NE(info.hwndMB, nullptr);
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  TapBar(info.hwndMB, 10);
  EXPECT_TRUE(CommandsToOwner().empty());
}

TEST_F(MenuBarTest, TapOnACommandItemSendsItsCommandToTheOwner) {
  HWND bar = CreateBar();
  TapBar(bar, 6);  // inside "Done", the first item
  EXPECT_EQ(CommandsToOwner(), std::vector<WPARAM>{kCommandDone});
}

TEST_F(MenuBarTest, DisabledBarSendsNothing) {
  HWND bar = CreateBar();
  EnableWindow(bar, FALSE);
  PumpMessagesUntilIdle();
  TapBar(bar, 6);
  EXPECT_TRUE(CommandsToOwner().empty());

  EnableWindow(bar, TRUE);
  PumpMessagesUntilIdle();
  TapBar(bar, 6);
  EXPECT_EQ(CommandsToOwner(), std::vector<WPARAM>{kCommandDone});
}

// The popup item is found by tapping along the bar; its list opens above the
// bar and its rows are tapped there.
TEST_F(MenuBarTest, PopupOpensUpwardAndItsItemsSendTheirCommands) {
  HWND bar = CreateBar();
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  // "Tools" follows "Done"; walk right until a tap opens a popup.
  HWND popup = nullptr;
  int toolsX = 0;
  for (int x = 6; x < barRect.right && !popup; x += 4) {
    TapBar(bar, x);
    if (!CommandsToOwner().empty()) {
      MessageLog::Instance().Clear();
      continue;
    }
    popup = FindWindowW(u"QuorixMenuPopup", nullptr);
    toolsX = x;
  }
  ASSERT_NE(popup, nullptr) << "no item of the bar opened a popup";
  RECT popupRect{};
  GetWindowRect(popup, &popupRect);
  EXPECT_EQ(popupRect.bottom, barRect.top);
  EXPECT_LT(popupRect.top, popupRect.bottom);

  // The first row of the popup: "Options...".
  SyntheticTap(POINT{popupRect.left + 10, popupRect.top + 4});
  PumpMessagesUntilIdle();
  EXPECT_EQ(CommandsToOwner(), std::vector<WPARAM>{kCommandOptions});
  EXPECT_FALSE(IsWindow(popup));

  // A tap outside an open popup closes it without a command.
  MessageLog::Instance().Clear();
  TapBar(bar, toolsX);
  popup = FindWindowW(u"QuorixMenuPopup", nullptr);
  ASSERT_NE(popup, nullptr);
  SyntheticTap(POINT{2, WorkArea().top + 4});
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_TRUE(CommandsToOwner().empty());
}

TEST_F(MenuBarTest, OwnerEndsWhereTheBarBegins) {
  const int barTop = DeviceScreenMetrics().height - ScaleToScreen(26);
  struct Case {
    const char* what;
    DWORD flags;
    int ownerBottom;
  };
  const Case cases[] = {
      {"a shown bar", 0, barTop},
      {"an empty bar", SHCMBF_EMPTYBAR, barTop},
      {"a hidden bar", SHCMBF_HIDDEN, DeviceScreenMetrics().height},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    HWND owner = TopLevel(u"Owner");
    RECT before{};
    GetWindowRect(owner, &before);
    ASSERT_EQ(before.bottom, DeviceScreenMetrics().height);
    SHMENUBARINFO info = Record(entry.flags);
    info.hwndParent = owner;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    RECT after{};
    GetWindowRect(owner, &after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, entry.ownerBottom);
    RECT client{};
    GetClientRect(owner, &client);
    EXPECT_EQ(client.bottom, entry.ownerBottom - before.top);
    DestroyWindow(owner);
  }
}

// A program's main window moves itself after making its bar (its height is
// given as its bottom less the bar's height); it still ends above the bar.
TEST_F(MenuBarTest, MainWindowAdjustedByItsProgramStaysAboveTheBar) {
  HWND bar = CreateBar();
  RECT rect{};
  GetWindowRect(owner_, &rect);
  rect.bottom -= ScaleToScreen(26);
  MoveWindow(owner_, rect.left, rect.top, rect.right, rect.bottom, FALSE);
  RECT window{};
  GetWindowRect(owner_, &window);
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  EXPECT_EQ(window.bottom, barRect.top);
}

TEST_F(MenuBarTest, InputPanelButtonRaisesAndLowersThePanel) {
  struct Case {
    const char* what;
    DWORD flags;
    bool hasButton;
  };
  for (const Case& entry : {Case{"with the button", 0, true}, Case{"without it", SHCMBF_HIDESIPBUTTON, false}}) {
    SCOPED_TRACE(entry.what);
    SipShowIM(SIPF_OFF);
    SHMENUBARINFO info = Record(entry.flags);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    PumpMessagesUntilIdle();
    RECT rect{};
    GetWindowRect(info.hwndMB, &rect);
    const int buttonX = rect.right - rect.left - ScaleToScreen(6);
    const POINT icon{rect.right - ScaleToScreen(14), (rect.top + rect.bottom) / 2};
    // The keyboard icon's outline, drawn only when the bar has the button.
    COLORREF outline = ScreenPixel(icon.x - ScaleToScreen(8), icon.y);
    EXPECT_EQ(outline == GetSysColor(COLOR_MENUTEXT), entry.hasButton);
    for (bool up : {true, false}) {
      TapBar(info.hwndMB, buttonX);
      SIPINFO sip{};
      sip.cbSize = sizeof(sip);
      ASSERT_TRUE(SipGetInfo(&sip));
      EXPECT_EQ((sip.fdwFlags & SIPF_ON) != 0, entry.hasButton && up);
      EXPECT_EQ(FindWindowW(u"SipWndClass", nullptr) != nullptr, entry.hasButton && up);
    }
    EXPECT_TRUE(CommandsToOwner().empty());
    DestroyWindow(info.hwndMB);
  }
  SipShowIM(SIPF_OFF);
}

}  // namespace
}  // namespace quorix::testing
