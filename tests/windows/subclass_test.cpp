// Subclassing through the window-procedure slot, call-window-proc, and the
// user-data and dialog slots.
#include "headless_test_support.h"

namespace quorix::testing {
namespace {

// Kept outside the test because Subclass has no parameter to receive it. It must be set before the
// first message that Subclass passes on.
WNDPROC previousProcedure = nullptr;
// Outlives a single test, so it is cleared before use.
std::vector<UINT> subclassSaw;

LRESULT Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  subclassSaw.push_back(message);
  if (message == WM_USER + 1) return 42;  // swallowed: the original never sees it
  // Goes through CallWindowProcW with all four values unchanged, so the earlier procedure sees the
  // message as if nothing stood in between.
  return CallWindowProcW(previousProcedure, window, message, wParam, lParam);
}

using SubclassTest = HeadlessTest;

TEST_F(SubclassTest, ReplacedProcedureSeesMessagesFirstAndPassesTheRestOn) {
  HWND window = TopLevel();
  subclassSaw.clear();
  previousProcedure = reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  // Replacing the slot returns the old procedure, here the one the window class was registered
  // with.
  EXPECT_EQ(previousProcedure, &RecordingProc);
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&Subclass));
  MessageLog::Instance().Clear();
  EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 42);
  EXPECT_TRUE(MessageLog::Instance().Of(WM_USER + 1).empty());
  SendMessageW(window, WM_USER + 2, 5, 6);
  std::vector<LoggedMessage> passed = MessageLog::Instance().Of(WM_USER + 2);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0], (LoggedMessage{window, WM_USER + 2, 5, 6}));
  // The whole list is compared, so replacing the procedure must not itself send the window a
  // message.
  EXPECT_EQ(subclassSaw, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  // Posted messages go through the slot as well.
  PostMessageW(window, WM_USER + 1, 0, 0);
  PumpMessagesUntilIdle();
  // One sent and one posted make 2. Only this number is counted, since the pump may bring other
  // messages too.
  EXPECT_EQ(std::count(subclassSaw.begin(), subclassSaw.end(), static_cast<UINT>(WM_USER + 1)), 2);
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure));
}

TEST_F(SubclassTest, SlotsKeepPointerSizedValues) {
  HWND window = TopLevel();
  int target = 0;
  LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&target);
  struct Case {
    int index;
    LONG_PTR value;
  };
  // The values differ from one another, so a slot that wrote over its neighbour would show. Each
  // set returns 0, the slot's initial value.
  for (Case slot : {Case{GWL_USERDATA, pointer}, Case{DWL_MSGRESULT, pointer + 1}, Case{DWL_USER, -5},
                    Case{DWL_DLGPROC, pointer + 2}}) {
    SCOPED_TRACE(slot.index);
    EXPECT_EQ(SetWindowLongW(window, slot.index, slot.value), 0);
    EXPECT_EQ(GetWindowLongW(window, slot.index), slot.value);
  }
  // The dialog slots are separate slots, not overlapping bytes.
  EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), pointer);
  EXPECT_EQ(GetWindowLongW(window, DWL_MSGRESULT), pointer + 1);
  SetLastError(0);
  // The class reserves DLGWINDOWEXTRA extra bytes, so this index is the first one past the end.
  // Because 0 may also be a valid old value, the last error is cleared first and tells the two
  // apart.
  EXPECT_EQ(SetWindowLongW(window, DLGWINDOWEXTRA, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetWindowLongW(nullptr, GWL_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(SubclassTest, WindowTextGoesThroughTheTextMessages) {
  HWND window = TopLevel(u"Initial");
  WCHAR buffer[8];
  // Room for 8 means 7 characters and the terminator, which "Initial" fills exactly.
  EXPECT_EQ(GetWindowTextW(window, buffer, 8), 7);
  EXPECT_EQ(WideString(buffer), u"Initial");
  MessageLog::Instance().Clear();
  EXPECT_TRUE(SetWindowTextW(window, u"A longer text"));
  EXPECT_EQ(MessageLog::Instance().Of(WM_SETTEXT).size(), 1u);
  // The length is that of the full text, 13, although the read below returns only 7 characters.
  EXPECT_EQ(GetWindowTextLengthW(window), 13);
  EXPECT_EQ(GetWindowTextW(window, buffer, 8), 7);  // cut to the buffer, always terminated
  EXPECT_EQ(WideString(buffer), u"A longe");
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(window, name, 32), 15);
  EXPECT_EQ(WideString(name), kRecordingClass);
  // Class names match without regard to case, titles only exactly. A null class name leaves the
  // title as the only condition.
  EXPECT_EQ(FindWindowW(u"recordingwindow", u"A longer text"), window);
  EXPECT_EQ(FindWindowW(nullptr, u"a longer text"), nullptr);
}

}  // namespace
}  // namespace quorix::testing
