// The input panel's information record, raising and lowering it, the notice
// top-level windows get, and windows that follow it.
#include <gtest/gtest.h>

#include "headless_test_support.h"
#include "platform/screen.h"
#include "platform/shell.h"

namespace quorix::testing {
namespace {

class InputPanelTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SipShowIM(SIPF_OFF);
    PumpMessagesUntilIdle();
    MessageLog::Instance().Clear();
  }
  void TearDown() override {
    SipShowIM(SIPF_OFF);
    HeadlessTest::TearDown();
  }
  static SIPINFO Info() {
    SIPINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(SipGetInfo(&info));
    return info;
  }
  static std::vector<LoggedMessage> SettingChanges(HWND window) {
    std::vector<LoggedMessage> picked;
    for (const LoggedMessage& entry : MessageLog::Instance().Of(WM_SETTINGCHANGE))
      if (entry.window == window) picked.push_back(entry);
    return picked;
  }
};

TEST_F(InputPanelTest, RecordSizeMustBeThePlatformsOrThisHosts) {
  for (DWORD size : {DWORD{0}, DWORD{12}, DWORD{47}}) {
    SIPINFO info{};
    info.cbSize = size;
    EXPECT_FALSE(SipGetInfo(&info)) << size;
  }
  SIPINFO info{};
  info.cbSize = kSipInfoPlatformSize;
  EXPECT_TRUE(SipGetInfo(&info));
  EXPECT_FALSE(SipGetInfo(nullptr));
}

TEST_F(InputPanelTest, RaisingAndLoweringChangesTheRecordAndNotifiesTopLevelWindows) {
  HWND first = TopLevel(u"First");
  HWND second = TopLevel(u"Second");
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  const int screenHeight = DeviceScreenMetrics().height;

  SIPINFO down = Info();
  EXPECT_EQ(down.fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(down.rcVisibleDesktop.top, NavigationBarRect().bottom);
  EXPECT_EQ(down.rcVisibleDesktop.bottom, screenHeight - ScaleToScreen(26));
  EXPECT_EQ(down.rcSipRect.bottom, down.rcVisibleDesktop.bottom);
  EXPECT_LT(down.rcSipRect.top, down.rcSipRect.bottom);

  ASSERT_TRUE(SipShowIM(SIPF_ON));
  PumpMessagesUntilIdle();
  SIPINFO up = Info();
  EXPECT_NE(up.fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(up.rcVisibleDesktop.bottom, up.rcSipRect.top);
  EXPECT_TRUE(EqualRect(&up.rcSipRect, &down.rcSipRect));
  for (HWND window : {first, second}) {
    std::vector<LoggedMessage> changes = SettingChanges(window);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, SPI_SETSIPINFO);
  }

  // Raising a raised panel is no change and tells nobody.
  MessageLog::Instance().Clear();
  ASSERT_TRUE(SipShowIM(SIPF_ON));
  PumpMessagesUntilIdle();
  EXPECT_TRUE(SettingChanges(first).empty());

  ASSERT_TRUE(SHSipPreference(first, SIP_DOWN));
  PumpMessagesUntilIdle();
  EXPECT_EQ(Info().fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(SettingChanges(first).size(), 1u);
}

TEST_F(InputPanelTest, SettingChangeKeepsAWindowsBottomOnThePanelOrTheMenuBar) {
  HWND window = TopLevel(u"Follower");
  PumpMessagesUntilIdle();
  SHACTIVATEINFO activation{};
  activation.cbSize = sizeof(activation);
  struct Step {
    DWORD panel;
    WPARAM wParam;
  };
  for (Step step : {Step{SIPF_ON, SPI_SETSIPINFO}, Step{SIPF_OFF, SPI_SETSIPINFO}, Step{SIPF_ON, static_cast<WPARAM>(-1)}}) {
    SipShowIM(step.panel);
    PumpMessagesUntilIdle();
    EXPECT_TRUE(SHHandleWMSettingChange(window, step.wParam, 0, &activation));
    SIPINFO info = Info();
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.top, WorkArea().top);
    EXPECT_EQ(rect.bottom, info.rcVisibleDesktop.bottom);
    EXPECT_EQ(rect.bottom, step.panel == SIPF_ON ? info.rcSipRect.top : DeviceScreenMetrics().height - ScaleToScreen(26));
    EXPECT_EQ(activation.fSipUp, step.panel == SIPF_ON ? 1u : 0u);
  }
}

TEST_F(InputPanelTest, InitDialogSizesToTheFreeScreen) {
  HWND dialog = TopLevel(u"Dialog", WS_VISIBLE | WS_POPUP);
  MoveWindow(dialog, 10, 40, 100, 100, FALSE);
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
  SipShowIM(SIPF_ON);
  ASSERT_TRUE(SHInitDialog(&info));
  EXPECT_EQ(Info().fdwFlags & SIPF_ON, 0u);
  RECT rect{};
  GetWindowRect(dialog, &rect);
  RECT expected = Info().rcVisibleDesktop;
  EXPECT_TRUE(EqualRect(&rect, &expected));

  SHINITDLGINFO bad{0, dialog, 0};
  EXPECT_FALSE(SHInitDialog(&bad));
  EXPECT_FALSE(SHInitDialog(nullptr));
}

}  // namespace
}  // namespace quorix::testing
