// The list view in report view: rows with item data, custom draw, one-tap
// activation, keys, the header's begin-track answer and the scroll bar.
#include <functional>

#include "dialog_fixture.h"

namespace quorix::testing {
namespace {

// Drives a report-view list with synthetic taps, drags and keys, and checks item states, scroll
// position, notifications and screen pixels. SetUp gives the list its one column and one-tap
// activation; a test then fills it through AddRows and finds a place to tap through
// ScreenPointOfRow. Notifications go to the fixture's dialog procedure, which records them in
// received_, custom draw excepted, and hands them to answerNotify_, whose result becomes the
// control's answer. Tests pump messages after injecting input, so that its effects are in place
// before they are checked.
class ListViewTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    list_ = Item(kListId);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.cx = 200;
    column.pszText = const_cast<LPWSTR>(u"Results");
    ASSERT_EQ(ListView_InsertColumn(list_, 0, &column), 0);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  }
  // Expects an empty list, since it inserts at indices 0 to count - 1. Row n carries 100 + n as
  // its data, so a test can tell a row's data from its index. A failed assertion here leaves only
  // this helper, not the calling test.
  void AddRows(int count) {
    for (int index = 0; index < count; ++index) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = index;
      item.lParam = 100 + index;
      ASSERT_EQ(ListView_InsertItem(list_, &item), index);
    }
    PumpMessagesUntilIdle();
  }
  // The row rectangle is in client coordinates while synthetic taps take screen coordinates, hence
  // the conversion. The row must be scrolled into view for the point to hit it.
  POINT ScreenPointOfRow(int index) {
    RECT rect{};
    ListView_GetItemRect(list_, index, &rect, LVIR_BOUNDS);
    POINT point{rect.left + 20, (rect.top + rect.bottom) / 2};
    ClientToScreen(list_, &point);
    return point;
  }
  HWND list_ = nullptr;
};

TEST_F(ListViewTest, RowsKeepTheirDataAndStates) {
  AddRows(3);
  EXPECT_EQ(ListView_GetItemCount(list_), 3);
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = 2;
  ASSERT_TRUE(ListView_GetItem(list_, &item));
  EXPECT_EQ(item.lParam, 102);
  ListView_SetItemState(list_, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(ListView_GetItemState(list_, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 1);
  ListView_DeleteAllItems(list_);
  EXPECT_EQ(ListView_GetItemCount(list_), 0);
}

TEST_F(ListViewTest, OneTapSelectsAndActivatesTheRow) {
  AddRows(3);
  received_.clear();
  SyntheticTap(ScreenPointOfRow(1));
  PumpMessagesUntilIdle();
  EXPECT_EQ(ListView_GetItemState(list_, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  auto codes = CodesFrom(kListId, WM_NOTIFY);
  std::vector<UINT> wanted{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK, LVN_ITEMACTIVATE};
  std::vector<UINT> seen;
  // Other notifications may come in between, so only the four wanted codes are compared. Repeats
  // are kept, so a second activation would fail the test as surely as a wrong order.
  for (UINT code : codes)
    if (std::find(wanted.begin(), wanted.end(), code) != wanted.end()) seen.push_back(code);
  EXPECT_EQ(seen, wanted);
}

TEST_F(ListViewTest, ActivationCarriesTheRowIndex) {
  AddRows(4);
  int activated = -1;
  answerNotify_ = [&](NMHDR& header) -> LRESULT {
    // The cast works because NMITEMACTIVATE begins with the NMHDR that the handler is given.
    if (header.code == LVN_ITEMACTIVATE) activated = reinterpret_cast<NMITEMACTIVATE&>(header).iItem;
    return 0;
  };
  SyntheticTap(ScreenPointOfRow(2));
  PumpMessagesUntilIdle();
  EXPECT_EQ(activated, 2);
  // Keys: down moves the focus, the action key activates it.
  SetFocus(list_);
  Keys({VK_DOWN, VK_ACTION});
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 3);
  EXPECT_EQ(activated, 3);
  // The focus is on row 3 by now, so two steps up reach row 1, which Enter activates just as the
  // action key did.
  Keys({VK_UP, VK_UP, VK_RETURN});
  EXPECT_EQ(activated, 1);
}

TEST_F(ListViewTest, CustomDrawAsksPerRowAndSkipsTheDefaultDrawing) {
  AddRows(2);
  std::vector<DWORD> stages;
  answerNotify_ = [&](NMHDR& header) -> LRESULT {
    if (header.code != NM_CUSTOMDRAW) return 0;
    auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
    stages.push_back(draw.nmcd.dwDrawStage);
    // Only this answer to the control-wide stage makes the list ask again for each row. Two rows
    // therefore give one CDDS_PREPAINT and two CDDS_ITEMPREPAINT.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      EXPECT_EQ(draw.nmcd.lItemlParam, 100 + static_cast<LPARAM>(draw.nmcd.dwItemSpec));
      HBRUSH brush = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
      FillRect(draw.nmcd.hdc, &draw.nmcd.rc, brush);
      DeleteObject(brush);
      return CDRF_SKIPDEFAULT;
    }
    return 0;
  };
  // AddRows has already pumped the painting of the new rows, so this starts one fresh paint cycle
  // and the exact list of stages can be compared.
  InvalidateRect(list_, nullptr, TRUE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}));
  POINT row = ScreenPointOfRow(1);
  EXPECT_EQ(ScreenPixel(row.x, row.y), RGB(0xC0, 0xC0, 0xC0));
  // Below the rows nothing was drawn by the parent.
  EXPECT_EQ(ScreenPixel(row.x, row.y + 40), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(ListViewTest, HeaderBeginTrackAnswerDecidesWhetherTheColumnResizes) {
  HWND header = ListView_GetHeader(list_);
  ASSERT_NE(header, nullptr);
  RECT rect{};
  GetWindowRect(header, &rect);
  RECT list{};
  GetWindowRect(list_, &list);
  // Make the divider reachable on the screen.
  ListView_SetColumnWidth(list_, 0, 100);
  POINT divider{list.left + 100, (rect.top + rect.bottom) / 2};
  // A nonzero answer to begin-track refuses the drag. The column must stay at 100, and the header
  // must send nothing further for it.
  answerNotify_ = [](NMHDR& notify) -> LRESULT { return notify.code == HDN_BEGINTRACKW ? 1 : 0; };
  SyntheticDrag(divider, POINT{divider.x + 40, divider.y}, 4);
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 100);
  EXPECT_EQ(CodesFrom(0, WM_NOTIFY), std::vector<UINT>{HDN_BEGINTRACKW});  // the header's id is 0
  // Without a handler the dialog procedure returns FALSE, so the same drag of 40 pixels is allowed
  // and widens the column from 100 to 140.
  answerNotify_ = nullptr;
  received_.clear();
  SyntheticDrag(divider, POINT{divider.x + 40, divider.y}, 4);
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 140);
  // Two taps on the divider are a divider double-click.
  received_.clear();
  POINT moved{list.left + 140, divider.y};
  SyntheticTap(moved);
  SyntheticTap(moved);
  PumpMessagesUntilIdle();
  auto codes = CodesFrom(0, WM_NOTIFY);
  EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_DIVIDERDBLCLICKW), codes.end());
}

// With a small image list of 16 x 32 images every row is 32 pixels high;
// exactly a page of rows fits without a scroll bar, one more brings it.
TEST_F(ListViewTest, ImageHeightSetsTheRowHeightAndThePage) {
  HIMAGELIST images = ImageList_Create(16, 32, ILC_COLOR | ILC_MASK, 1, 0);
  ASSERT_NE(images, nullptr);
  ListView_SetImageList(list_, images, LVSIL_SMALL);
  HWND header = ListView_GetHeader(list_);
  RECT headerRect{};
  GetWindowRect(header, &headerRect);
  RECT client{};
  GetClientRect(list_, &client);
  // The header takes its height from the client area, and the integer division drops a row that
  // would show only in part: 180 pixels below the header would give 5 rows.
  const int perPage = (client.bottom - (headerRect.bottom - headerRect.top)) / 32;
  ASSERT_GT(perPage, 0);
  EXPECT_EQ(ListView_GetCountPerPage(list_), perPage);
  RECT listRect{};
  GetWindowRect(list_, &listRect);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Where the scroll bar's lower arrow would be drawn, left of its frame.
  POINT arrow{listRect.right - bar / 2, listRect.bottom - bar / 2};
  struct Case {
    int rows;
    bool scrollBar;
  };
  for (Case entry : {Case{perPage, false}, Case{perPage + 1, true}}) {
    SCOPED_TRACE(entry.rows);
    ListView_DeleteAllItems(list_);
    AddRows(entry.rows);
    RECT first{};
    ASSERT_TRUE(ListView_GetItemRect(list_, 0, &first, LVIR_BOUNDS));
    EXPECT_EQ(first.bottom - first.top, 32);
    RECT last{};
    ASSERT_TRUE(ListView_GetItemRect(list_, perPage - 1, &last, LVIR_BOUNDS));
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_EQ(ListView_GetCountPerPage(list_), perPage);
    EXPECT_EQ(ScreenPixel(arrow.x, arrow.y) != RGB(0xFF, 0xFF, 0xFF), entry.scrollBar);
  }
  // Detach the images before destroying them, so that the list is not left with a dead handle.
  ListView_SetImageList(list_, nullptr, LVSIL_SMALL);
  ImageList_Destroy(images);
}

TEST_F(ListViewTest, ManyRowsGetAScrollBarThatTheStylusWorks) {
  const int perPage = ListView_GetCountPerPage(list_);
  ASSERT_GT(perPage, 1);
  const int rows = 3 * perPage;
  AddRows(rows);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 0);
  RECT list{};
  GetWindowRect(list_, &list);
  RECT header{};
  GetWindowRect(ListView_GetHeader(list_), &header);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int x = list.right - bar / 2;
  // The arrows are as high as the bar is wide; the thumb starts below the upper one.
  const POINT upperArrow{x, header.bottom + bar / 2};
  const POINT lowerArrow{x, list.bottom - bar / 2};
  // This point serves two steps: with the list at its top the thumb lies here and can be dragged,
  // and once the list is scrolled down the same point is bare track.
  const POINT belowUpperArrow{x, header.bottom + bar + 2};
  const POINT aboveLowerArrow{x, list.bottom - bar - 2};
  struct Step {
    const char* what;
    std::function<void()> act;
    int top;
  };
  // Each step starts from the top index the one before it left, so their order matters. With 5
  // rows to a page and 15 in all, the tops are 10, 9, 4, 5 and 10: an arrow moves one row, the
  // track a whole page, and a drag past the end stops at the last page.
  const Step steps[] = {
      {"thumb dragged to the bottom", [&] { SyntheticDrag(belowUpperArrow, POINT{x, list.bottom + 40}, 6); }, rows - perPage},
      {"upper arrow", [&] { SyntheticTap(upperArrow); }, rows - perPage - 1},
      {"track above the thumb", [&] { SyntheticTap(belowUpperArrow); }, rows - 2 * perPage - 1},
      {"lower arrow", [&] { SyntheticTap(lowerArrow); }, rows - 2 * perPage},
      {"track below the thumb", [&] { SyntheticTap(aboveLowerArrow); }, rows - perPage},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    PumpMessagesUntilIdle();
    EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), step.top);
  }
  // No tap on the bar selected a row.
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_SELECTED), -1);
  // The focus moving past the page scrolls too.
  SetFocus(list_);
  // The list still shows its last page here. Setting the state must not scroll by itself: the key
  // then moves the focus to row 1 and scrolls up just far enough to make that row the top one.
  ListView_SetItemState(list_, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  Keys({VK_DOWN});
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 1);
}

// A find streams thousands of rows in below the page: the rows shown must not
// be drawn again for each, and the scroll bar must still come out as a full
// repaint draws it.
TEST_F(ListViewTest, RowsAddedBelowThePageRedrawOnlyTheScrollBar) {
  const int perPage = ListView_GetCountPerPage(list_);
  ASSERT_GT(perPage, 1);
  // Two rows more than a page, so the scroll bar is already there and rows added later change only
  // the bar.
  AddRows(perPage + 2);
  int rowsDrawn = 0;
  answerNotify_ = [&](NMHDR& header) -> LRESULT {
    if (header.code != NM_CUSTOMDRAW) return 0;
    const DWORD stage = reinterpret_cast<NMLVCUSTOMDRAW&>(header).nmcd.dwDrawStage;
    if (stage == CDDS_ITEMPREPAINT) ++rowsDrawn;
    // Asks for the stage of each row just to count it; the drawing itself stays with the list.
    return stage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  };
  RECT client{};
  GetClientRect(list_, &client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // No messages are pumped in this loop, so the invalid areas of all the insertions add up until
  // the check below.
  for (int added = 0; added < 5 * perPage; ++added) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list_);
    ASSERT_GE(ListView_InsertItem(list_, &item), 0);
  }
  RECT update{};
  // This has to be read before pumping, because painting clears the update region. A left edge at
  // the bar's own left edge means that no part of the rows was invalidated.
  ASSERT_TRUE(GetUpdateRect(list_, &update, FALSE));
  EXPECT_EQ(update.left, client.right - bar);
  PumpMessagesUntilIdle();
  EXPECT_EQ(rowsDrawn, 0);

  RECT list{};
  GetWindowRect(list_, &list);
  std::vector<COLORREF> streamed, repainted;
  // Samples one column of pixels down the middle of the bar, to compare with the same column after
  // a full repaint.
  for (LONG y = list.top; y < list.bottom; ++y) streamed.push_back(ScreenPixel(list.right - bar / 2, y));
  InvalidateRect(list_, nullptr, TRUE);
  PumpMessagesUntilIdle();
  for (LONG y = list.top; y < list.bottom; ++y) repainted.push_back(ScreenPixel(list.right - bar / 2, y));
  EXPECT_EQ(streamed, repainted);
  // The full repaint also shows that the counter works, which gives the zero above its meaning.
  EXPECT_GE(rowsDrawn, perPage);

  // A row inserted above the first one shown moves every row shown.
  rowsDrawn = 0;
  LVITEMW first{};
  first.mask = LVIF_PARAM;
  first.iItem = 0;
  ASSERT_EQ(ListView_InsertItem(list_, &first), 0);
  PumpMessagesUntilIdle();
  EXPECT_GE(rowsDrawn, perPage);
}

}  // namespace
}  // namespace quorix::testing
