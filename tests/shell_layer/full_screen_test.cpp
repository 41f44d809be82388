// Full-screen dialogs: the done button that SHInitDialog puts into the
// navigation bar, tapped as a person would, in a modal dialog's own loop.
#include <gtest/gtest.h>

#include "headless_test_support.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "platform/shell.h"

namespace quorix::testing {
namespace {

constexpr QuorixDialogControl kControls[] = {
    {u"BUTTON", u"Clear", 1004, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 4, 60, 14},
};
constexpr QuorixDialogResource kTemplate{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 80, u"Options", u"Tahoma", 8, kControls, 1};

// The right end of the navigation bar, where the done button sits.
POINT DoneButtonCentre() {
  RECT bar = NavigationBarRect();
  return POINT{bar.right - ScaleToScreen(16), (bar.top + bar.bottom) / 2};
}

// What the dialog saw and the screen showed while it was up.
struct DialogRun {
  DWORD flags = 0;
  std::vector<int> commands;
  COLORREF buttonFrame = CLR_INVALID;  // the left edge of the button's frame
  COLORREF navigationBar = CLR_INVALID;  // the bar beside the button
};
DialogRun* run = nullptr;

INT_PTR OptionsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, run->flags};
      EXPECT_TRUE(SHInitDialog(&info));
      // Looked at once the dialog is up, from its own loop; then the tap.
      SetTimer(dialog, 1, 0, nullptr);
      return TRUE;
    }
    case WM_TIMER: {
      KillTimer(dialog, 1);
      PumpMessagesUntilIdle();
      POINT centre = DoneButtonCentre();
      run->buttonFrame = ScreenPixel(centre.x - ScaleToScreen(16) + ScaleToScreen(3), centre.y);
      run->navigationBar = ScreenPixel(centre.x - ScaleToScreen(40), NavigationBarRect().top + 1);
      SyntheticTap(centre);
      // Without a done button nothing answers the tap; the Clear button ends the run instead.
      if (!(run->flags & SHIDIF_DONEBUTTON)) SyntheticKeyPress(VK_SPACE);
      return TRUE;
    }
    case WM_COMMAND:
      run->commands.push_back(LOWORD(wParam));
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

class FullScreenTest : public HeadlessTest {
 protected:
  void TearDown() override {
    run = nullptr;
    HeadlessTest::TearDown();
  }
};

TEST_F(FullScreenTest, DoneButtonInTheNavigationBarSendsOkToTheDialog) {
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<int> commands;
    bool buttonShown;
  };
  const Case cases[] = {
      {"done button", SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN, {IDOK}, true},
      {"no done button", SHIDIF_SIZEDLGFULLSCREEN, {1004}, false},
  };
  HWND owner = TopLevel(u"Find");
  PumpMessagesUntilIdle();
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    DialogRun seen;
    seen.flags = entry.flags;
    run = &seen;
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &kTemplate, owner, &OptionsProcedure, 0);
    EXPECT_EQ(seen.commands, entry.commands);
    EXPECT_EQ(result, entry.commands.empty() ? -1 : entry.commands.front());
    EXPECT_NE(seen.navigationBar, RGB(0xFF, 0xFF, 0xFF));
    if (entry.buttonShown) EXPECT_EQ(seen.buttonFrame, RGB(0xFF, 0xFF, 0xFF));
    else EXPECT_EQ(seen.buttonFrame, seen.navigationBar);
    // The button went with its dialog.
    PumpMessagesUntilIdle();
    EXPECT_EQ(FindWindowW(u"QuorixDoneButton", nullptr), nullptr);
  }
}

TEST_F(FullScreenTest, DoneButtonIsGivenOncePerDialogAndGoesWithIt) {
  HWND dialog = TopLevel(u"Dialog", WS_VISIBLE | WS_POPUP);
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON};
  ASSERT_TRUE(SHInitDialog(&info));
  ASSERT_TRUE(SHInitDialog(&info));
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  SyntheticTap(DoneButtonCentre());
  PumpMessagesUntilIdle();
  std::vector<LoggedMessage> commands = MessageLog::Instance().Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].window, dialog);
  EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(MAKELONG(IDOK, BN_CLICKED)));
  // Had a second button been made, it would still be there after the first goes.
  HWND first = FindWindowW(u"QuorixDoneButton", nullptr);
  ASSERT_NE(first, nullptr);
  DestroyWindow(first);
  EXPECT_EQ(FindWindowW(u"QuorixDoneButton", nullptr), nullptr);
  ASSERT_TRUE(SHInitDialog(&info));
  EXPECT_NE(FindWindowW(u"QuorixDoneButton", nullptr), nullptr);
  DestroyWindow(dialog);
  EXPECT_EQ(FindWindowW(u"QuorixDoneButton", nullptr), nullptr);
}

// A procedure that knows only its done button (IDOK), as a dialog without a
// cancel path does; it notes the commands it is given.
std::vector<int> doneOnlyCommands;
INT_PTR DoneOnlyProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, static_cast<DWORD>(lParam)};
      SHInitDialog(&info);
      SyntheticKeyPress(VK_ESCAPE);
      // Ends the run where Escape does nothing.
      SetTimer(dialog, 1, 0, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      KillTimer(dialog, 1);
      EndDialog(dialog, -2);
      return TRUE;
    case WM_COMMAND:
      doneOnlyCommands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

// Escape in a dialog whose only way out is the done button leaves it as the
// done button does; without a done button the cancel stays the procedure's.
TEST_F(FullScreenTest, EscapeLeavesADoneOnlyDialogThroughItsDoneButton) {
  struct Case {
    DWORD flags;
    INT_PTR result;
    std::vector<int> commands;
  };
  for (const Case& c : {Case{SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN, IDOK, {IDCANCEL, IDOK}},
                        Case{SHIDIF_SIZEDLGFULLSCREEN, -2, {IDCANCEL}}}) {
    doneOnlyCommands.clear();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kTemplate, nullptr, &DoneOnlyProcedure, static_cast<LPARAM>(c.flags)),
              c.result);
    EXPECT_EQ(doneOnlyCommands, c.commands);
  }
}

}  // namespace
}  // namespace quorix::testing
