// Keys, characters, the stylus and accelerators, entering through the display
// like real input.
#include "headless_test_support.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

using InputTest = HeadlessTest;

// The new window has the focus, so the keys go to it. WM_CHAR is made while the queue is pumped,
// when a key-down is translated.
TEST_F(InputTest, KeyDownTranslatesIntoCharacters) {
  HWND window = TopLevel();
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  SyntheticKeyPress('Q');
  SyntheticKeyPress(VK_BACK);
  SyntheticKeyPress(VK_UP);  // makes no character
  SyntheticCharacters(u"é");
  PumpMessagesUntilIdle();
  auto keys = MessageLog::Instance().Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  // Nine messages: three each for Q and backspace (down, character, up), two for the up arrow, and
  // a lone WM_CHAR for é, which is entered as a character without a key. The character comes
  // before the key-up although both key events were entered first.
  std::vector<std::pair<HWND, UINT>> expected = {
      {window, WM_KEYDOWN}, {window, WM_CHAR}, {window, WM_KEYUP}, {window, WM_KEYDOWN}, {window, WM_CHAR},
      {window, WM_KEYUP},   {window, WM_KEYDOWN}, {window, WM_KEYUP}, {window, WM_CHAR}};
  EXPECT_EQ(keys, expected);
  std::vector<LoggedMessage> characters = MessageLog::Instance().Of(WM_CHAR);
  ASSERT_EQ(characters.size(), 3u);
  // The key code is the capital letter, but without Shift the character is the small one.
  // Backspace makes the control character 8.
  EXPECT_EQ(characters[0].wParam, static_cast<WPARAM>(u'q'));
  EXPECT_EQ(characters[1].wParam, 8u);
  EXPECT_EQ(characters[2].wParam, static_cast<WPARAM>(u'é'));
}

TEST_F(InputTest, KeysGoToTheFocusWindow) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, RECT{0, 0, 10, 10});
  // The parent is the active window, but keys follow the focus. The synthetic key names no window,
  // so the focus alone decides who receives it.
  SetFocus(child);
  MessageLog::Instance().Clear();
  SyntheticKeyPress(VK_DOWN);
  PumpMessagesUntilIdle();
  std::vector<LoggedMessage> downs = MessageLog::Instance().Of(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].window, child);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_DOWN));
}

TEST_F(InputTest, AsyncKeyStateFollowsTheButtonAtOnce) {
  TopLevel();
  SyntheticKeyDown(VK_APP1);
  // Bit 0x8000 says that the key is down; the mask drops the other bits. GetAsyncKeyState changes
  // as soon as the key is entered, while GetKeyState follows the messages this thread has taken.
  EXPECT_NE(GetAsyncKeyState(VK_APP1) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_APP1) & 0x8000, 0);  // not before the message is taken
  PumpMessagesUntilIdle();
  EXPECT_NE(GetKeyState(VK_APP1) & 0x8000, 0);
  SyntheticKeyUp(VK_APP1);
  EXPECT_EQ(GetAsyncKeyState(VK_APP1) & 0x8000, 0);
  PumpMessagesUntilIdle();
}

TEST_F(InputTest, DragWithCaptureStaysWithTheCapturingWindow) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, RECT{0, 0, 40, 40});
  PumpMessagesUntilIdle();
  RECT rect;
  GetWindowRect(child, &rect);
  SetCapture(child);
  MessageLog::Instance().Clear();
  // The drag starts at (5, 5) inside the 40 by 40 child and ends at (100, 100), well outside it.
  // Without the capture, the later messages would go to whatever lies under the stylus.
  SyntheticDrag(POINT{rect.left + 5, rect.top + 5}, POINT{rect.left + 100, rect.top + 100}, 4);
  PumpMessagesUntilIdle();
  auto stylus = MessageLog::Instance().Only({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP});
  // One down, four moves for the four steps, and one up.
  ASSERT_EQ(stylus.size(), 6u);
  for (auto [window, message] : stylus) EXPECT_EQ(window, child);
  std::vector<LoggedMessage> ups = MessageLog::Instance().Of(WM_LBUTTONUP);
  // The position stays relative to the capturing child even beyond its edges, so both coordinates
  // exceed its size of 40.
  EXPECT_EQ(ups[0].lParam, static_cast<LPARAM>(MAKELONG(100, 100)));
  ReleaseCapture();
}

TEST_F(InputTest, AcceleratorTurnsAKeyIntoACommand) {
  HWND window = TopLevel();
  // FVIRTKEY matches the key code, not a character, and no modifier flag is given, so plain Q
  // fires command 1.
  ACCEL entry{FVIRTKEY | FNOINVERT, 'Q', 1};
  HACCEL table = CreateAcceleratorTableW(&entry, 1);
  ASSERT_TRUE(table);
  SyntheticKeyPress('Q');
  SyntheticKeyPress('W');
  // The keys are still waiting in the queue, so clearing the log here removes only what creating
  // the window recorded.
  MessageLog::Instance().Clear();
  MSG msg;
  int translated = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A translated key must skip the two calls below, or Q would also produce a WM_CHAR. Only its
    // key-down counts as translated; the key-up goes on as usual.
    if (TranslateAcceleratorW(window, table, &msg)) {
      ++translated;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(translated, 1);
  std::vector<LoggedMessage> commands = MessageLog::Instance().Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The low word is the command number and the high word is 1 for an accelerator, so the value is
  // 0x10001. A menu would give 0 in the high word.
  EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(MAKELONG(1, 1)));
  std::vector<LoggedMessage> characters = MessageLog::Instance().Of(WM_CHAR);
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0].wParam, static_cast<WPARAM>(u'w'));
  EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST_F(InputTest, DisabledWindowsGetNoTaps) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, RECT{0, 0, 40, 40});
  EnableWindow(child, FALSE);
  PumpMessagesUntilIdle();
  RECT rect;
  GetWindowRect(child, &rect);
  MessageLog::Instance().Clear();
  SyntheticTap(POINT{rect.left + 5, rect.top + 5});
  PumpMessagesUntilIdle();
  // Of() looks at the messages of all recording windows, so an empty result means that the parent
  // did not get the tap in place of its disabled child.
  EXPECT_TRUE(MessageLog::Instance().Of(WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, WaitCursorShowsOnTheScreen) {
  TopLevel();
  PumpMessagesUntilIdle();
  const ScreenMetrics& screen = DeviceScreenMetrics();
  // Looks at a square of 60 by 60 pixels around the middle of the screen. The window's background
  // is white there, so any other colour must come from the cursor.
  auto colouredPixels = [&] {
    int count = 0;
    for (int y = screen.height / 2 - 30; y < screen.height / 2 + 30; ++y)
      for (int x = screen.width / 2 - 30; x < screen.width / 2 + 30; ++x)
        if (ScreenPixel(x, y) != RGB(255, 255, 255)) ++count;
    return count;
  };
  EXPECT_EQ(colouredPixels(), 0);
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  PumpMessagesUntilIdle();
  EXPECT_GT(colouredPixels(), 50);
  // Puts the earlier cursor back; the last count shows that the window's white returns where the
  // wait cursor was.
  SetCursor(previous);
  PumpMessagesUntilIdle();
  EXPECT_EQ(colouredPixels(), 0);
}

}  // namespace
}  // namespace quorix::testing
