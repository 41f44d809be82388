// Focus and activation: the messages that move them, taps that activate, and
// the foreground window whose title the navigation bar shows.
#include "headless_test_support.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

using FocusTest = HeadlessTest;

// SetFocus returns the window that had the focus before. Each message names the other window in
// wParam: the loser learns who gets the focus, the gainer who had it. The log is cleared after the
// first SetFocus, so only the second change is examined.
TEST_F(FocusTest, FocusMovesWithKillFocusThenSetFocus) {
  HWND top = TopLevel();
  HWND first = Child(top, 1, RECT{0, 0, 50, 20});
  HWND second = Child(top, 2, RECT{0, 30, 50, 50});
  SetFocus(first);
  MessageLog::Instance().Clear();
  EXPECT_EQ(SetFocus(second), first);
  std::vector<LoggedMessage> seen;
  // Filters All() by hand because Only() drops the parameters, and wParam is what is compared
  // here. The filter keeps the logged order, so the kill must still come before the set.
  for (const LoggedMessage& entry : MessageLog::Instance().All())
    if (entry.message == WM_KILLFOCUS || entry.message == WM_SETFOCUS) seen.push_back(entry);
  std::vector<LoggedMessage> expected = {
      {first, WM_KILLFOCUS, reinterpret_cast<WPARAM>(second), 0},
      {second, WM_SETFOCUS, reinterpret_cast<WPARAM>(first), 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetFocus(), second);
  MessageLog::Instance().Clear();
  EXPECT_EQ(SetFocus(second), second);  // no change, no messages
  EXPECT_TRUE(MessageLog::Instance().Only({WM_KILLFOCUS, WM_SETFOCUS}).empty());
}

TEST_F(FocusTest, ActivationTellsTheOldWindowFirstWithTheStateInTheLowWord) {
  HWND first = TopLevel(u"First");
  HWND second = TopLevel(u"Second");
  // Creating a visible top-level window activates it, so the second one starts out active and the
  // first is the one to bring back.
  ASSERT_EQ(GetActiveWindow(), second);
  MessageLog::Instance().Clear();
  EXPECT_EQ(SetActiveWindow(first), second);
  std::vector<LoggedMessage> activations = MessageLog::Instance().Of(WM_ACTIVATE);
  std::vector<LoggedMessage> expected = {
      {second, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(first)},
      {first, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(second)}};
  EXPECT_EQ(activations, expected);
  // The test never calls SetFocus itself, so the focus can only have followed the activation.
  EXPECT_EQ(GetFocus(), first);  // the default handling of WM_ACTIVATE gives it the focus
  EXPECT_EQ(GetForegroundWindow(), first);
}

TEST_F(FocusTest, TapActivatesTheTappedWindowAndReachesItInClientCoordinates) {
  HWND back = TopLevel(u"Back");
  // Front covers y from 100 to 200, so the tap at y = 60 misses it and lands on Back, although
  // Front is the active window.
  HWND front = CreateWindowExW(0, kRecordingClass, u"Front", WS_POPUP | WS_VISIBLE, 0, 100, 240, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_EQ(GetActiveWindow(), front);
  // Takes what creating the two windows left in the queue, so that the log holds only what the tap
  // causes.
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  SyntheticTap(POINT{20, 60});  // on Back, above Front
  PumpMessagesUntilIdle();
  EXPECT_EQ(GetActiveWindow(), back);
  std::vector<LoggedMessage> activations = MessageLog::Instance().Of(WM_ACTIVATE);
  ASSERT_EQ(activations.size(), 2u);
  // Entry 0 is Front being deactivated, entry 1 is Back being activated. A tap gives
  // WA_CLICKACTIVE, where SetActiveWindow gives WA_ACTIVE.
  EXPECT_EQ(LOWORD(activations[1].wParam), WA_CLICKACTIVE);
  std::vector<LoggedMessage> downs = MessageLog::Instance().Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  RECT backRect;
  GetWindowRect(back, &backRect);
  EXPECT_EQ(downs[0].window, back);
  // The tap is made in screen coordinates and arrives relative to Back. With a top edge at 26, for
  // example, y would be 60 - 26 = 34; x stays 20 because the window starts at the left edge.
  EXPECT_EQ(downs[0].lParam, static_cast<LPARAM>(MAKELONG(20, 60 - backRect.top)));
  EXPECT_EQ(MessageLog::Instance().Of(WM_LBUTTONUP).size(), 1u);
  // Front was not made through TopLevel, so TearDown does not know it and it has to be destroyed
  // here.
  DestroyWindow(front);
}

TEST_F(FocusTest, HidingTheActiveWindowActivatesTheNextOne) {
  HWND first = TopLevel(u"First");
  HWND second = TopLevel(u"Second");
  ASSERT_EQ(GetActiveWindow(), second);
  ShowWindow(second, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_FALSE(IsWindowVisible(second));
}

TEST_F(FocusTest, DisablingTheFocusWindowTakesTheFocusAway) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, RECT{0, 0, 20, 20});
  SetFocus(child);
  MessageLog::Instance().Clear();
  // The result of EnableWindow is the earlier state, true if the window was disabled. It is false
  // here and true in the last line, where the child is enabled again.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(GetFocus(), nullptr);
  auto seen = MessageLog::Instance().Only({WM_KILLFOCUS, WM_ENABLE});
  // The child loses the focus before it is told that it is disabled, and the focus goes to no
  // window, not to the parent.
  std::vector<std::pair<HWND, UINT>> expected = {{child, WM_KILLFOCUS}, {child, WM_ENABLE}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(EnableWindow(child, TRUE));
}

TEST_F(FocusTest, NavigationBarShowsTheForegroundWindowsTitle) {
  HWND first = TopLevel(u"First");
  PumpMessagesUntilIdle();
  RECT bar = NavigationBarRect();
  // Counts the pure white pixels in the left half of the bar, where the title is drawn. It reads
  // the composed screen, so messages must be pumped after a title change and before the count.
  auto titlePixels = [&] {
    int light = 0;
    for (int y = bar.top; y < bar.bottom; ++y)
      for (int x = bar.left; x < bar.right / 2; ++x)
        if (ScreenPixel(x, y) == RGB(255, 255, 255)) ++light;
    return light;
  };
  int withFirst = titlePixels();
  EXPECT_GT(withFirst, 0);
  SetWindowTextW(first, u"");
  PumpMessagesUntilIdle();
  // An empty title leaves no white pixel, which shows that the other counts come from the title
  // alone.
  EXPECT_EQ(titlePixels(), 0);
  SetWindowTextW(first, u"A much longer title");
  PumpMessagesUntilIdle();
  EXPECT_GT(titlePixels(), withFirst);
}

}  // namespace
}  // namespace quorix::testing
