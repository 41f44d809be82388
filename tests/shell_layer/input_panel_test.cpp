// The input panel's information record, raising and lowering it, the notice
// top-level windows get, windows that follow it, the drawn panel and typing on
// it with the stylus.
#include <gtest/gtest.h>

#include <string_view>

#include "headless_test_support.h"
#include "platform/controls.h"
#include "platform/screen.h"
#include "platform/shell.h"

namespace quorix::testing {
namespace {

// Checks one shared panel state from several sides: the SIPINFO record, the messages logged for
// windows, window rectangles and screen pixels. The fixture lowers the panel before and after a
// test, so a test starts with it down and has to raise it itself. Info reads the record, PanelRect
// takes the rectangle from it, KeyCentre turns that into a point for a key, and TapKeys taps those
// points. Tests pump messages between an action and a look at the log or a pixel, and clear the
// log just before the action whose messages they count.
class InputPanelTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SipShowIM(SIPF_OFF);
    PumpMessagesUntilIdle();
    // Cleared last, after the pump, so that notices from lowering a panel left raised are not
    // counted as the test's own.
    MessageLog::Instance().Clear();
  }
  void TearDown() override {
    // Lowered while the base fixture's set-up still stands, hence before its TearDown.
    SipShowIM(SIPF_OFF);
    HeadlessTest::TearDown();
  }
  static SIPINFO Info() {
    SIPINFO info{};
    info.cbSize = sizeof(info);
    // A failed call is recorded but does not stop the test: the caller then gets the record as it
    // stands, with cbSize set and the rest zeroed beforehand. A fatal ASSERT cannot be used here
    // because the function returns a value.
    EXPECT_TRUE(SipGetInfo(&info));
    return info;
  }
  static RECT PanelRect() { return Info().rcSipRect; }
  // Where a person finds a key on the panel: rows of ten letter keys, the
  // middle row ending in backspace ('\b'), the third between shift ('^') and
  // enter ('\r') which are one and a half keys wide, and the space bar below.
  static POINT KeyCentre(char16_t key) {
    struct Row {
      std::u16string_view keys;
      int firstQuarter;  // where the row's first key in this list starts, in quarters of a letter key
    };
    // The third row's letters start at quarter 6, after the wide shift key. Its seven letters take
    // 28 quarters, so enter starts at 34 and ends at 40, the full width. Backspace is an ordinary
    // entry at index 9 of the middle row and needs no case of its own.
    const Row rows[] = {{u"qwertyuiop", 0}, {u"asdfghjkl\b", 0}, {u"zxcvbnm", 6}};
    RECT panel = PanelRect();
    int width = panel.right - panel.left;
    int height = panel.bottom - panel.top;
    // The panel is 40 quarters wide and four rows high. A key's centre is (start + quarters / 2) /
    // 40 of the width, doubled to / 80 to stay in whole numbers. For 'g', row 1 and index 4, the
    // start is 16, giving 36/80 of the width and 3/8 of the height. Multiplying before dividing
    // keeps the fraction from being cut to zero.
    auto at = [&](int row, int startQuarter, int quarters) {
      return POINT{panel.left + width * (2 * startQuarter + quarters) / 80, panel.top + height * (2 * row + 1) / 8};
    };
    if (key == u'^') return at(2, 0, 6);
    if (key == u'\r') return at(2, 34, 6);
    if (key == u' ') return at(3, 0, 40);
    for (int row = 0; row < 3; ++row) {
      std::size_t index = rows[row].keys.find(key);
      if (index != std::u16string_view::npos) return at(row, rows[row].firstQuarter + 4 * static_cast<int>(index), 4);
    }
    // A key that is not on the panel fails the test without ending it; the tap then lands at the
    // screen's origin.
    ADD_FAILURE() << "no key " << static_cast<int>(key);
    return POINT{};
  }
  static void TapKeys(std::u16string_view keys) {
    for (char16_t key : keys) {
      SyntheticTap(KeyCentre(key));
      // Each tap is worked off before the next, so a shift latched by '^' is in place when the
      // following letter arrives.
      PumpMessagesUntilIdle();
    }
  }
  // The notice goes to several top-level windows, so the log is narrowed to one window before
  // anything is counted.
  static std::vector<LoggedMessage> SettingChanges(HWND window) {
    std::vector<LoggedMessage> picked;
    for (const LoggedMessage& entry : MessageLog::Instance().Of(WM_SETTINGCHANGE))
      if (entry.window == window) picked.push_back(entry);
    return picked;
  }
};

// The sizes 0, 12 and 47 stand for an unset record and ones of the wrong length. The host's own
// sizeof is covered by Info, so only the platform's size is tried here.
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
  // The record gives a real, non-empty panel rectangle even while the panel is down, which is
  // where it will appear once raised. Other tests rely on this to sample the same spot in both
  // states.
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
    // Fatal, because the next line indexes the first entry. Exactly one notice per window is
    // expected for one raise.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, SPI_SETSIPINFO);
  }

  // Raising a raised panel is no change and tells nobody.
  MessageLog::Instance().Clear();
  ASSERT_TRUE(SipShowIM(SIPF_ON));
  PumpMessagesUntilIdle();
  EXPECT_TRUE(SettingChanges(first).empty());

  // The other way to lower the panel has to end in the same state and notice. The log has been
  // empty since it was cleared above, so the count of one belongs to this call alone.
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
  // The last step passes -1 in place of SPI_SETSIPINFO and expects the same fit, which is how
  // FollowerProcedure calls it.
  for (Step step : {Step{SIPF_ON, SPI_SETSIPINFO}, Step{SIPF_OFF, SPI_SETSIPINFO}, Step{SIPF_ON, static_cast<WPARAM>(-1)}}) {
    SipShowIM(step.panel);
    PumpMessagesUntilIdle();
    EXPECT_TRUE(SHHandleWMSettingChange(window, step.wParam, 0, &activation));
    SIPINFO info = Info();
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.top, WorkArea().top);
    EXPECT_EQ(rect.bottom, info.rcVisibleDesktop.bottom);
    // With the panel down, the window still stops 26 scaled units above the screen's end, although
    // this test creates no menu bar.
    EXPECT_EQ(rect.bottom, step.panel == SIPF_ON ? info.rcSipRect.top : DeviceScreenMetrics().height - ScaleToScreen(26));
    EXPECT_EQ(activation.fSipUp, step.panel == SIPF_ON ? 1u : 0u);
  }
}

TEST_F(InputPanelTest, InitDialogSizesToTheFreeScreen) {
  HWND dialog = TopLevel(u"Dialog", WS_VISIBLE | WS_POPUP);
  // Placed away from the free area and made small, so that a call that did not resize it would
  // show.
  MoveWindow(dialog, 10, 40, 100, 100, FALSE);
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
  // Raised first, so that SHIDIF_SIPDOWN has something to lower.
  SipShowIM(SIPF_ON);
  ASSERT_TRUE(SHInitDialog(&info));
  EXPECT_EQ(Info().fdwFlags & SIPF_ON, 0u);
  RECT rect{};
  GetWindowRect(dialog, &rect);
  // Read after SHInitDialog, since lowering the panel moves the bottom of the visible desktop.
  RECT expected = Info().rcVisibleDesktop;
  EXPECT_TRUE(EqualRect(&rect, &expected));

  // A zero mask, without SHIDIM_FLAGS, makes the record invalid even though its dialog is a real
  // window.
  SHINITDLGINFO bad{0, dialog, 0};
  EXPECT_FALSE(SHInitDialog(&bad));
  EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(InputPanelTest, PanelIsDrawnAboveTheMenuBarAndShrinksTheWorkAreaWhileUp) {
  TopLevel(u"Beneath");  // white, so the panel's own grey shows where it is
  const int screenHeight = DeviceScreenMetrics().height;
  const int menuBarTop = screenHeight - ScaleToScreen(26);
  struct Case {
    DWORD panel;
    bool drawn;
  };
  // The second raise shows that the panel's window comes back after having gone.
  for (Case step : {Case{SIPF_ON, true}, Case{SIPF_OFF, false}, Case{SIPF_ON, true}}) {
    SCOPED_TRACE(step.panel);
    ASSERT_TRUE(SipShowIM(step.panel));
    PumpMessagesUntilIdle();
    SIPINFO info = Info();
    EXPECT_EQ(info.rcSipRect.bottom, menuBarTop);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, NavigationBarRect().bottom);
    // The two areas differ while the panel is down: the work area reaches the screen's end, but
    // the visible desktop stops at the menu bar's top. While it is up, both end at the panel's
    // top.
    EXPECT_EQ(work.bottom, step.drawn ? info.rcSipRect.top : screenHeight);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, step.drawn ? info.rcSipRect.top : menuBarTop);

    HWND panel = FindWindowW(u"SipWndClass", nullptr);
    EXPECT_EQ(panel != nullptr, step.drawn);
    if (panel) {
      RECT rect{};
      GetWindowRect(panel, &rect);
      EXPECT_TRUE(EqualRect(&rect, &info.rcSipRect));
    }
    // Between the keys the panel's grey shows; without the panel, the window beneath.
    POINT gap{info.rcSipRect.left, KeyCentre(u'q').y};
    EXPECT_EQ(ScreenPixel(gap.x, gap.y), step.drawn ? GetSysColor(COLOR_BTNFACE) : RGB(0xFF, 0xFF, 0xFF));
  }
}

// A main window as programs write it: on the panel's setting change it asks
// the shell to fit it to the panel.
LRESULT FollowerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTINGCHANGE && wParam == SPI_SETSIPINFO) {
    SHACTIVATEINFO activation{};
    activation.cbSize = sizeof(activation);
    // The record is zeroed afresh for each message, so nothing is carried from one setting change
    // to the next.
    SHHandleWMSettingChange(window, static_cast<WPARAM>(-1), 0, &activation);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InputPanelTest, MainWindowFollowsThePanelThatItsMenuBarButtonRaises) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &FollowerProcedure;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = u"PanelFollower";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, u"PanelFollower", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof(bar);
  bar.hwndParent = window;
  bar.dwFlags = SHCMBF_EMPTYBAR;
  ASSERT_TRUE(SHCreateMenuBar(&bar));
  PumpMessagesUntilIdle();
  RECT barRect{};
  GetWindowRect(bar.hwndMB, &barRect);
  // Six scaled units in from the bar's right end lies inside the panel button. The taps below
  // alternate raising and lowering, which holds only because SetUp left the panel down.
  const POINT panelButton{barRect.right - ScaleToScreen(6), (barRect.top + barRect.bottom) / 2};
  for (bool up : {true, false, true}) {
    SCOPED_TRACE(up);
    SyntheticTap(panelButton);
    PumpMessagesUntilIdle();
    EXPECT_EQ((Info().fdwFlags & SIPF_ON) != 0, up);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.top, NavigationBarRect().bottom);
    EXPECT_EQ(rect.bottom, up ? PanelRect().top : barRect.top);
  }
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(window);
  UnregisterClassW(u"PanelFollower", nullptr);
}

TEST_F(InputPanelTest, KeyIsDrawnPressedWhileTheStylusHoldsIt) {
  TopLevel(u"Beneath");
  SipShowIM(SIPF_ON);
  PumpMessagesUntilIdle();
  POINT centre = KeyCentre(u'g');
  // Ten keys share the width, so half a key is a twentieth. On a panel 240 pixels wide that is 12:
  // 'g' has its centre at 108 and its left edge at 96, and the sampled point is at 99.
  int halfKey = (PanelRect().right - PanelRect().left) / 20;
  POINT face{centre.x - halfKey + 3, centre.y};  // inside the key, clear of its letter
  EXPECT_EQ(ScreenPixel(face.x, face.y), RGB(0xFF, 0xFF, 0xFF));
  // Down and up are injected separately, because a whole tap would release the key before its
  // pressed look could be read.
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusDown, centre});
  PumpMessagesUntilIdle();
  EXPECT_EQ(ScreenPixel(face.x, face.y), RGB(0, 0, 0));
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusUp, centre});
  PumpMessagesUntilIdle();
  EXPECT_EQ(ScreenPixel(face.x, face.y), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(InputPanelTest, TapsOnKeysReachTheFocusWindowAsKeysAndCharacters) {
  HWND window = TopLevel(u"Typist");
  SipShowIM(SIPF_ON);
  PumpMessagesUntilIdle();
  ASSERT_EQ(GetFocus(), window);
  MessageLog::Instance().Clear();
  TapKeys(u"^hi \b\r");
  // The panel took neither the activation nor the focus.
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(GetActiveWindow(), window);
  // Other messages and other windows are dropped, but order is kept, so the comparison also
  // catches an extra, missing or misplaced key message.
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const LoggedMessage& entry : MessageLog::Instance().All())
    if (entry.window == window && (entry.message == WM_KEYDOWN || entry.message == WM_CHAR || entry.message == WM_KEYUP))
      seen.emplace_back(entry.message, entry.wParam);
  // A letter has the same virtual key in either case, 'H' or 'I', so upper and lower case differ
  // only in WM_CHAR. Shift itself yields no character, and its release comes after that of the
  // letter it changed.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      // Shift stays latched for the next key only.
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'H'}, {WM_CHAR, u'H'}, {WM_KEYUP, 'H'}, {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, 'I'}, {WM_CHAR, u'i'}, {WM_KEYUP, 'I'},
      {WM_KEYDOWN, VK_SPACE}, {WM_CHAR, u' '}, {WM_KEYUP, VK_SPACE},
      {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK},
      {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(InputPanelTest, AnEditControlCanBeTypedIntoWithTheStylus) {
  InitCommonControls();
  HWND window = TopLevel(u"Form");
  HWND edit = CreateWindowExW(0, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 4, 4, 150, 20, window,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  SipShowIM(SIPF_ON);
  PumpMessagesUntilIdle();
  struct Step {
    std::u16string_view taps;
    std::u16string_view text;
  };
  // The steps build on one another: two backspaces take "me" off "Find me", leaving "Find " for
  // "us" to follow.
  const Step steps[] = {
      {u"^find", u"Find"},
      {u" me", u"Find me"},
      {u"\b\bus", u"Find us"},
  };
  for (const Step& step : steps) {
    TapKeys(step.taps);
    WCHAR text[32]{};
    GetWindowTextW(edit, text, 32);
    EXPECT_EQ(WideView(text), step.text);
  }
  EXPECT_EQ(GetFocus(), edit);
}

// With a combo box's list dropped, a tap on the panel closes the list and
// types into the combo box's field: the first letter is not lost.
TEST_F(InputPanelTest, ATapOnThePanelWhileAListIsDroppedTypesIntoTheField) {
  InitCommonControls();
  HWND window = TopLevel(u"Form");
  HWND combo = CreateWindowExW(0, WC_COMBOBOX, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 4, 4, 150, 80, window,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  // Neither entry begins with "g", so the final text can only have come from the taps.
  for (const char16_t* text : {u"earlier", u"before"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SetFocus(combo);
  SipShowIM(SIPF_ON);
  PumpMessagesUntilIdle();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  ASSERT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  // The first tap meets the open list and the second a closed one; finding both letters in the
  // field shows that the closing tap was also typed.
  TapKeys(u"go");
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  WCHAR text[32]{};
  GetWindowTextW(combo, text, 32);
  EXPECT_EQ(WideView(text), u"go");
}

}  // namespace
}  // namespace quorix::testing
