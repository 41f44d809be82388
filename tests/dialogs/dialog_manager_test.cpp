// The dialog manager: modal loops and their results, the WM_INITDIALOG focus
// rule, navigation keys, the message result slot and the message box.
#include <gtest/gtest.h>

#include <vector>

#include "headless_test_support.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"

namespace quorix::testing {
namespace {

constexpr int kFirstEdit = 100;
constexpr int kSecondEdit = 101;
constexpr QuorixDialogControl kControls[] = {
    {u"EDIT", u"one", kFirstEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 4, 80, 12},
    {u"STATIC", u"not a stop", 102, WS_VISIBLE, 0, 4, 20, 80, 10},
    {u"EDIT", u"two", kSecondEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 34, 80, 12},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 50, 40, 14},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 50, 50, 40, 14},
};
constexpr QuorixDialogResource kTemplate{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 80, u"Test", u"Tahoma", 8, kControls, 5};

// What a test's dialog procedure does: the answer to WM_INITDIALOG, and input
// to inject once the dialog is up (it then runs in the modal loop).
struct Script {
  INT_PTR initAnswer = TRUE;
  std::vector<UINT> keys;
  WideString characters;
  std::vector<int> commands;
  int focusedId = 0;  // the control with the focus when the dialog ended
  int focusInInit = 0;  // a control the procedure focuses itself
  bool closeRequest = false;  // the program's close button is pressed while the dialog is up
};
Script* script = nullptr;

INT_PTR ScriptedProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (!script->characters.empty()) SyntheticCharacters(script->characters);
      for (UINT key : script->keys) SyntheticKeyPress(key);
      if (script->focusInInit) SetFocus(GetDlgItem(dialog, script->focusInInit));
      if (script->closeRequest) SyntheticCloseRequest();
      return script->initAnswer;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;  // the edits' own notifications
      script->commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        script->focusedId = GetDlgCtrlID(GetFocus());
        WCHAR text[32]{};
        GetDlgItemTextW(dialog, kSecondEdit, text, 32);
        SetDlgItemTextW(dialog, kFirstEdit, text);
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 42 : 7);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogManagerTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    script = &script_;
  }
  void TearDown() override {
    script = nullptr;
    HeadlessTest::TearDown();
  }
  Script script_;
};

TEST_F(DialogManagerTest, ModalDialogReturnsTheEndDialogValue) {
  struct Case {
    std::vector<UINT> keys;
    INT_PTR result;
    std::vector<int> commands;
  };
  // Enter presses the default button; Escape sends IDCANCEL; Tab moves on
  // (skipping the static) and leaves Enter to the focused push button.
  std::vector<Case> cases = {
      {{VK_RETURN}, 42, {IDOK}},
      {{VK_ESCAPE}, 7, {IDCANCEL}},
      {{VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, 7, {IDCANCEL}},
  };
  for (const Case& c : cases) {
    script_ = Script{};
    script_.keys = c.keys;
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kTemplate, nullptr, &ScriptedProcedure, 0), c.result);
    EXPECT_EQ(script_.commands, c.commands);
  }
}

TEST_F(DialogManagerTest, FocusRuleOfInitDialogAndTabOrder) {
  script_.initAnswer = TRUE;
  script_.keys = {VK_TAB, VK_RETURN};
  DialogBoxIndirectParamW(nullptr, &kTemplate, nullptr, &ScriptedProcedure, 0);
  // TRUE gave the first edit the focus; Tab went past the static to the second edit.
  EXPECT_EQ(script_.focusedId, kSecondEdit);
  // FALSE keeps the focus where the procedure put it, also once the dialog is shown.
  script_ = Script{};
  script_.initAnswer = FALSE;
  script_.focusInInit = kSecondEdit;
  script_.keys = {VK_RETURN};
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kTemplate, nullptr, &ScriptedProcedure, 0), 42);
  EXPECT_EQ(script_.focusedId, kSecondEdit);
}

TEST_F(DialogManagerTest, TypingGoesToTheFocusedEditThroughTheModalLoop) {
  script_.characters = u"xy";
  script_.keys = {VK_RETURN};
  HWND owner = TopLevel(u"Owner");
  PumpMessagesUntilIdle();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kTemplate, owner, &ScriptedProcedure, 0), 42);
  // The owner was disabled while the dialog ran and is enabled again.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// A window that notes the close requests it gets before it closes.
int closesSeen = 0;
LRESULT CountingClosesProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) ++closesSeen;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND WindowThatCountsCloses() {
  WNDCLASSW description{};
  description.lpfnWndProc = &CountingClosesProcedure;
  description.lpszClassName = u"CountsCloses";
  RegisterClassW(&description);
  closesSeen = 0;
  return CreateWindowExW(0, u"CountsCloses", u"Program", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

// The control that had the focus before a modal dialog has it again when the
// dialog ends, so that the keyboard goes on there.
TEST_F(DialogManagerTest, FocusComesBackToTheOwnersControlAfterTheDialog) {
  InitCommonControls();  // the edits below are made before any dialog registers the classes
  HWND owner = TopLevel(u"Owner");
  HWND first = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, owner, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, owner, nullptr, nullptr, nullptr);
  PumpMessagesUntilIdle();
  SetFocus(second);
  ASSERT_EQ(GetFocus(), second);
  for (UINT closingKey : {VK_ESCAPE, VK_RETURN}) {
    script_ = Script{};
    script_.keys = {closingKey};
    DialogBoxIndirectParamW(nullptr, &kTemplate, owner, &ScriptedProcedure, 0);
    EXPECT_EQ(GetFocus(), second) << closingKey;
    SyntheticCharacters(u"k");
    PumpMessagesUntilIdle();
  }
  WCHAR typed[8]{};
  GetWindowTextW(second, typed, 8);
  EXPECT_EQ(WideString(typed), u"kk");
  EXPECT_EQ(GetWindowTextLengthW(first), 0);
}

// The program's close button while a modal dialog is up cancels the dialog
// and then closes the program's window: the request is never lost.
TEST_F(DialogManagerTest, ACloseRequestDuringAModalDialogEndsItAndThenTheProgram) {
  HWND program = WindowThatCountsCloses();
  PumpMessagesUntilIdle();
  script_.closeRequest = true;
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kTemplate, program, &ScriptedProcedure, 0), 7);
  EXPECT_EQ(script_.commands, std::vector<int>{IDCANCEL});
  EXPECT_EQ(closesSeen, 0) << "closed while it was still disabled";
  PumpMessagesUntilIdle();
  EXPECT_EQ(closesSeen, 1);
  EXPECT_FALSE(IsWindow(program));
}

INT_PTR ResultSlotProcedure(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_NOTIFY) {
    SetWindowLongW(dialog, DWL_MSGRESULT, CDRF_NOTIFYITEMDRAW);
    return TRUE;
  }
  if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
  return FALSE;
}

TEST_F(DialogManagerTest, HandledNotificationsAnswerWithTheMessageResultSlot) {
  HWND dialog = CreateDialogIndirectParamW(nullptr, &kTemplate, nullptr, &ResultSlotProcedure, 0);
  ASSERT_NE(dialog, nullptr);
  NMHDR header{GetDlgItem(dialog, kFirstEdit), kFirstEdit, NM_CUSTOMDRAW};
  EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, kFirstEdit, reinterpret_cast<LPARAM>(&header)), CDRF_NOTIFYITEMDRAW);
  // Colour answers are the procedure's own return value.
  EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
  // Items by id.
  EXPECT_TRUE(SetDlgItemTextW(dialog, kSecondEdit, u"abc"));
  WCHAR text[8]{};
  EXPECT_EQ(GetDlgItemTextW(dialog, kSecondEdit, text, 8), 3u);
  EXPECT_EQ(WideView(text), u"abc");
  EXPECT_EQ(SendDlgItemMessageW(dialog, kSecondEdit, WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(GetDlgItemTextW(dialog, 999, text, 8), 0u);
  // Dialog units follow the template's font.
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_GT(units.right, 2);
  EXPECT_GT(units.bottom, 8);
  DestroyWindow(dialog);
}

// A procedure that handles a notification without setting the result answers
// 0: what an earlier notification left in the slot does not leak into it.
INT_PTR CustomDrawProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return FALSE;
  const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
  switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
      SetWindowLongW(dialog, DWL_MSGRESULT, CDRF_NOTIFYITEMDRAW);
      return TRUE;
    case CDDS_ITEMPREPAINT:
      SetWindowLongW(dialog, DWL_MSGRESULT, CDRF_SKIPDEFAULT);
      return TRUE;
    default:
      return TRUE;  // handled, with nothing to answer
  }
}

TEST_F(DialogManagerTest, EachNotificationIsAnsweredWithWhatItsOwnHandlingSet) {
  HWND dialog = CreateDialogIndirectParamW(nullptr, &kTemplate, nullptr, &CustomDrawProcedure, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    DWORD stage;
    LRESULT answer;
  };
  const Case cases[] = {
      {CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW},
      {CDDS_ITEMPOSTPAINT, CDRF_DODEFAULT},
      {CDDS_ITEMPREPAINT, CDRF_SKIPDEFAULT},
      {CDDS_POSTPAINT, CDRF_DODEFAULT},
  };
  for (const Case& entry : cases) {
    NMCUSTOMDRAW draw{};
    draw.hdr = NMHDR{GetDlgItem(dialog, kFirstEdit), kFirstEdit, NM_CUSTOMDRAW};
    draw.dwDrawStage = entry.stage;
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, kFirstEdit, reinterpret_cast<LPARAM>(&draw)), entry.answer) << entry.stage;
  }
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, MessageBoxReturnsTheButtonPressed) {
  struct Case {
    UINT type;
    UINT key;
    int result;
  };
  for (const Case& c : {Case{MB_OK | MB_ICONSTOP, VK_RETURN, IDOK}, Case{MB_OK | MB_ICONEXCLAMATION, VK_ESCAPE, IDOK},
                        Case{MB_OKCANCEL, VK_ESCAPE, IDCANCEL}, Case{MB_YESNO, VK_RETURN, IDYES}}) {
    SyntheticKeyPress(c.key);
    EXPECT_EQ(MessageBoxW(nullptr, u"Please re-install Quorix.", u"Error", c.type), c.result);
  }
}

TEST_F(DialogManagerTest, MessageBoxDrawsTheStopSignWhileItIsUp) {
  HWND owner = TopLevel(u"Owner");
  PumpMessagesUntilIdle();
  // A tap on the box's OK button, taken in the box's own loop, after the screen
  // has been checked from a timer of the owner.
  static bool seen = false;
  static bool found = false;
  seen = false;
  found = false;
  SetTimer(owner, 1, 0, [](HWND window, UINT, UINT_PTR, DWORD) {
    KillTimer(window, 1);
    PumpMessagesUntilIdle();  // the box is painted and the screen composed
    for (int y = 0; y < 320 && !found; ++y)
      for (int x = 0; x < 240 && !found; ++x)
        if (ScreenPixel(x, y) == RGB(0xD0, 0x10, 0x10)) found = true;
    seen = found;
    SyntheticKeyPress(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Stop", u"Error", MB_OK | MB_ICONSTOP), IDOK);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
}  // namespace quorix::testing
