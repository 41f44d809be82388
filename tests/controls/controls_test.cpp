// Static, button, edit and combo box controls driven on the headless screen
// by taps, keys and characters, with the notifications their dialog receives.
#include <functional>

#include "dialog_fixture.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

using ControlsTest = DialogFixture;

WideString TextOf(HWND window) {
  WCHAR buffer[256]{};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

TEST_F(ControlsTest, NotifyingStaticSendsClickedOnATap) {
  Tap(Item(kLabelId));
  EXPECT_EQ(CodesFrom(kLabelId, WM_COMMAND), std::vector<UINT>{STN_CLICKED});
}

TEST_F(ControlsTest, PushButtonClicksOnlyWhenTheStylusIsLiftedInside) {
  Tap(Item(kPushId));
  EXPECT_EQ(CodesFrom(kPushId, WM_COMMAND), std::vector<UINT>{BN_CLICKED});
  received_.clear();
  RECT rect{};
  GetWindowRect(Item(kPushId), &rect);
  SyntheticDrag(CentreOf(Item(kPushId)), POINT{rect.right + 30, rect.bottom + 30}, 3);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(CodesFrom(kPushId, WM_COMMAND).empty());
}

TEST_F(ControlsTest, OwnerDrawnButtonIsDrawnSelectedWhilePressed) {
  HWND button = Item(kOwnerDrawnId);
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusDown, CentreOf(button)});
  PumpMessagesUntilIdle();
  auto draws = CodesFrom(kOwnerDrawnId, WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back() & ODS_SELECTED);
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusUp, CentreOf(button)});
  PumpMessagesUntilIdle();
  draws = CodesFrom(kOwnerDrawnId, WM_DRAWITEM);
  EXPECT_FALSE(draws.back() & ODS_SELECTED);
  EXPECT_EQ(CodesFrom(kOwnerDrawnId, WM_COMMAND), std::vector<UINT>{BN_CLICKED});
}

TEST_F(ControlsTest, AutomaticRadioButtonsAndCheckBoxFollowTaps) {
  CheckRadioButton(dialog_, kRadioFirst, kRadioFirst + 2, kRadioFirst);
  Tap(Item(kRadioFirst + 2));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioFirst), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioFirst + 2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheckId), BST_UNCHECKED);
  Tap(Item(kCheckId));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheckId), BST_CHECKED);
  Tap(Item(kCheckId));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheckId), BST_UNCHECKED);
  CheckDlgButton(dialog_, kCheckId, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheckId), BST_CHECKED);
  EXPECT_EQ(CodesFrom(kCheckId, WM_COMMAND), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
}

// A checked box shows a tick, which leaves the box's upper left white; the
// filled square of the indeterminate state would cover it.
TEST_F(ControlsTest, ACheckedBoxShowsATick) {
  HWND box = Item(kCheckId);
  RECT rect{};
  GetWindowRect(box, &rect);
  const int size = ScaleToScreen(12);
  const LONG top = rect.top + (rect.bottom - rect.top - size) / 2;
  auto pixel = [&](int x, int y) { return ScreenPixel(rect.left + size * x / 12, top + size * y / 12); };
  for (UINT state : {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE}) {
    SendMessageW(box, BM_SETSTATE, FALSE, 0);
    CheckDlgButton(dialog_, kCheckId, state);
    PumpMessagesUntilIdle();
    EXPECT_EQ(pixel(4, 4) == RGB(255, 255, 255), state != BST_INDETERMINATE) << state;
    // The tick's bend, low in the box.
    EXPECT_EQ(pixel(5, 8) == RGB(0, 0, 0), state == BST_CHECKED) << state;
  }
}

TEST_F(ControlsTest, EditTypesDeletesAndMovesTheCaret) {
  HWND edit = Item(kEditId);
  // The dialog procedure answered TRUE to WM_INITDIALOG: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), edit);
  Tap(edit);
  Type(u"abcd");
  Keys({VK_BACK});
  Type(u"\b");  // backspace as the input panel sends it
  EXPECT_EQ(TextOf(edit), u"ab");
  Keys({VK_LEFT});
  Type(u"X");
  EXPECT_EQ(TextOf(edit), u"aXb");
  Keys({VK_HOME, VK_DELETE});
  EXPECT_EQ(TextOf(edit), u"Xb");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  DWORD start = 9;
  DWORD end = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  Type(u"new");
  EXPECT_EQ(TextOf(edit), u"new");
  // Every change was told, each as an update followed by a change.
  auto codes = CodesFrom(kEditId, WM_COMMAND);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], EN_UPDATE);
  EXPECT_EQ(codes[1], EN_CHANGE);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 4 + 1 + 1 + 1 + 1 + 3);
}

TEST_F(ControlsTest, EditKeepsToItsTextLimitAndTapPlacesTheCaret) {
  HWND edit = Item(kEditId);
  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  Tap(edit);
  Type(u"abcdef");
  EXPECT_EQ(TextOf(edit), u"abc");
  EXPECT_NE(std::count(received_.begin(), received_.end(), Received{WM_COMMAND, kEditId, EN_MAXTEXT}), 0);
  // A tap at the left edge puts the caret before the first character.
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  RECT rect{};
  GetWindowRect(edit, &rect);
  SyntheticTap(POINT{rect.left + 2, (rect.top + rect.bottom) / 2});
  PumpMessagesUntilIdle();
  Type(u"Z");
  EXPECT_EQ(TextOf(edit), u"Zabc");
}

TEST_F(ControlsTest, DropDownListPicksAnItemWithItsNotificationsInOrder) {
  HWND combo = Item(kComboListId);
  for (const char16_t* name : {u"All", u"Notes", u"Tasks"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageW(combo, CB_SETITEMDATA, 2, 8);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(TextOf(combo), u"All");
  Tap(combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  // The list opens below the combo box; its third row is "Tasks".
  RECT box{};
  GetWindowRect(combo, &box);
  int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  SyntheticTap(POINT{box.left + 10, box.bottom + 1 + row * 2 + row / 2});
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 8);
  EXPECT_EQ(TextOf(combo), u"Tasks");
  EXPECT_EQ(CodesFrom(kComboListId, WM_COMMAND),
            (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

// A list longer than its drop-down reaches every item: the keys scroll the
// highlighted item into view, and so do the wheel and the scroll bar; a tap on
// the first row shown then picks the item the scrolling brought there.
TEST_F(ControlsTest, ALongDroppedListScrollsToEveryItem) {
  HWND combo = Item(kComboListId);
  const WideString names[] = {u"zero", u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine"};
  for (const WideString& name : names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  RECT box{};
  GetWindowRect(combo, &box);
  const int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  const POINT firstRow{box.left + 10, box.bottom + 1 + row / 2};
  // The dropped list, its rows and its scroll bar, at the combo box's width.
  auto dropped = [&] {
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    Tap(combo);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  };
  auto pickFirstShown = [&] {
    SyntheticTap(firstRow);
    PumpMessagesUntilIdle();
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  };

  dropped();
  const int shown = [&] {
    // Rows fit below the combo box down to the template's drop height.
    int rows = 0;
    while (rows < 10 && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      ++rows;
      if (rows == 10) break;
      POINT below{firstRow.x, firstRow.y + rows * row};
      if (WindowFromPoint(below) != WindowFromPoint(firstRow)) break;
    }
    return rows;
  }();
  ASSERT_LT(shown, 10) << "the list is meant to be longer than its drop-down";
  Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 9);
  EXPECT_EQ(pickFirstShown(), 10 - shown) << "the last item was not scrolled into view";

  dropped();
  SyntheticWheel(firstRow, -1);  // a notch towards the user: three rows on
  PumpMessagesUntilIdle();
  EXPECT_EQ(pickFirstShown(), 3);

  dropped();
  // The scroll bar's lower arrow sits at the right end of the list's last row.
  SyntheticTap(POINT{box.right - 3, box.bottom + shown * row - 1});
  PumpMessagesUntilIdle();
  EXPECT_EQ(pickFirstShown(), 1);
}

// However the open list of a drop-down list closes, the dialog hears how it
// ended before it hears that it closed, and a change of selection first.
TEST_F(ControlsTest, OpenListEndsWithItsNotificationsInThePlatformsOrder) {
  HWND combo = Item(kComboListId);
  for (const char16_t* name : {u"All", u"Notes", u"Tasks"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  RECT box{};
  GetWindowRect(combo, &box);
  int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  auto tapRow = [&](int index) {
    SyntheticTap(POINT{box.left + 10, box.bottom + 1 + row * index + row / 2});
    PumpDialog();
  };
  struct Case {
    const char* what;
    std::function<void()> close;
    std::vector<UINT> codes;
    int selected;
  };
  const Case cases[] = {
      {"tap on another item", [&] { tapRow(2); }, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 2},
      {"tap on the selected item", [&] { tapRow(0); }, {CBN_SELENDOK, CBN_CLOSEUP}, 0},
      {"down, then Enter", [&] {
         SyntheticKeyPress(VK_DOWN);
         SyntheticKeyPress(VK_RETURN);
         PumpDialog();
       }, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 1},
      {"Escape", [&] {
         SyntheticKeyPress(VK_ESCAPE);
         PumpDialog();
       }, {CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
      {"the focus moves on", [&] { SetFocus(Item(kEditId)); }, {CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}, 0},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    PumpDialog();
    received_.clear();
    Tap(combo);
    ASSERT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    entry.close();
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    std::vector<UINT> expected{CBN_DROPDOWN};
    expected.insert(expected.end(), entry.codes.begin(), entry.codes.end());
    EXPECT_EQ(CodesFrom(kComboListId, WM_COMMAND), expected);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), entry.selected);
    // The closed box shows the selected item's text.
    WCHAR expectedText[16]{};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(entry.selected), reinterpret_cast<LPARAM>(expectedText));
    EXPECT_EQ(TextOf(combo), WideView(expectedText));
  }
}

TEST_F(ControlsTest, PickingFromTheListOfAnEditComboBoxFillsTheEditWithoutAnEditChange) {
  HWND combo = Item(kComboEditId);
  for (const char16_t* text : {u"apple", u"pear"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SetFocus(combo);
  PumpDialog();
  received_.clear();
  // The drop-down button at the right end opens the list; its second row is "pear".
  RECT box{};
  GetWindowRect(combo, &box);
  SyntheticTap(POINT{box.right - 3, (box.top + box.bottom) / 2});
  PumpDialog();
  int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  SyntheticTap(POINT{box.left + 10, box.bottom + 1 + row + row / 2});
  PumpDialog();
  EXPECT_EQ(TextOf(combo), u"pear");
  EXPECT_EQ(CodesFrom(kComboEditId, WM_COMMAND),
            (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // Typing afterwards is an edit change again.
  received_.clear();
  Type(u"s");
  EXPECT_EQ(CodesFrom(kComboEditId, WM_COMMAND), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

TEST_F(ControlsTest, TapOutsideTheOpenListCancelsIt) {
  HWND combo = Item(kComboListId);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"One"));
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  SyntheticTap(POINT{235, 40});
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(CodesFrom(kComboListId, WM_COMMAND), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ControlsTest, ComboBoxWithEditReportsTypingButNotItsOwnTextAndLosingTheFocus) {
  HWND combo = Item(kComboEditId);
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  WCHAR className[16]{};
  GetClassNameW(edit, className, 16);
  EXPECT_EQ(WideView(className), u"EDIT");
  SetWindowTextW(combo, u"< ... >");
  EXPECT_EQ(TextOf(combo), u"< ... >");
  EXPECT_TRUE(CodesFrom(kComboEditId, WM_COMMAND).empty());
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELONG(0, static_cast<WORD>(-1)));
  Type(u"k");
  EXPECT_EQ(TextOf(combo), u"k");
  SetFocus(Item(kEditId));
  EXPECT_EQ(CodesFrom(kComboEditId, WM_COMMAND),
            (std::vector<UINT>{CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_KILLFOCUS}));
}

TEST_F(ControlsTest, FocusGivenToAComboBoxSelectsItsTextSoTypingReplacesIt) {
  HWND combo = Item(kComboEditId);
  SetWindowTextW(combo, u"< ... >");
  SetFocus(combo);
  Type(u"k");
  EXPECT_EQ(TextOf(combo), u"k");

  // A tap in the field places the caret instead: typing inserts.
  SetFocus(Item(kEditId));
  Tap(GetWindow(combo, GW_CHILD));
  Type(u"x");
  EXPECT_EQ(TextOf(combo).size(), 2u);
  EXPECT_NE(TextOf(combo).find(u'x'), WideString::npos);
}

TEST_F(ControlsTest, ComboBoxItemsCanBeInsertedDeletedAndReset) {
  HWND combo = Item(kComboListId);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  WCHAR text[8]{};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(WideView(text), u"b");
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 5, 0), CB_ERR);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlsTest, PressedPushButtonIsDrawnBlack) {
  HWND button = Item(kPushId);
  POINT centre = CentreOf(button);
  RECT rect{};
  GetWindowRect(button, &rect);
  POINT corner{rect.left + 2, rect.top + 2};
  COLORREF released = ScreenPixel(corner.x, corner.y);
  EXPECT_NE(released, RGB(0, 0, 0));
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusDown, centre});
  PumpMessagesUntilIdle();
  EXPECT_EQ(ScreenPixel(corner.x, corner.y), RGB(0, 0, 0));
  ActiveDisplay().Inject(InputEvent{InputEvent::Kind::StylusUp, centre});
  PumpMessagesUntilIdle();
  EXPECT_EQ(ScreenPixel(corner.x, corner.y), released);
}

}  // namespace
}  // namespace quorix::testing
