// The list view in report view: rows with item data, texts of their own or
// from their owner, custom draw, one-tap activation, keys, the header's
// begin-track answer, the scroll bar and the page kept between inserts.
#include <functional>
#include <string>

#include "dialog_fixture.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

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
  POINT ScreenPointOfRow(int index) {
    RECT rect{};
    ListView_GetItemRect(list_, index, &rect, LVIR_BOUNDS);
    POINT point{rect.left + 20, (rect.top + rect.bottom) / 2};
    ClientToScreen(list_, &point);
    return point;
  }
  // Inserts a row at `index` with the text given as pszText (a text, or
  // LPSTR_TEXTCALLBACKW) and item data `data`.
  void AddTextRow(int index, LPCWSTR text, LPARAM data) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = data;
    ASSERT_EQ(ListView_InsertItem(list_, &item), index);
  }
  // The row's text read back through LVM_GETITEMTEXTW with room for `room` units.
  WideString TextOf(int index, int room = 64) {
    std::vector<WCHAR> buffer(static_cast<std::size_t>(room), u'#');
    LVITEMW item{};
    item.pszText = buffer.data();
    item.cchTextMax = room;
    const auto length = SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    WideString text(buffer.data());
    EXPECT_EQ(static_cast<std::size_t>(length), text.size());
    return text;
  }
  // The pixels of row `index` on the screen, row by row.
  std::vector<COLORREF> RowPixels(int index) {
    RECT rect{};
    ListView_GetItemRect(list_, index, &rect, LVIR_BOUNDS);
    MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    std::vector<COLORREF> pixels;
    for (LONG y = rect.top; y < rect.bottom; ++y)
      for (LONG x = rect.left; x < rect.right; ++x) pixels.push_back(ScreenPixel(x, y));
    return pixels;
  }
  HWND list_ = nullptr;
};

// The owner's answers to LVN_GETDISPINFOW: what it was asked, and the text it
// gives (written into the list's buffer, or its own text pointed at).
struct TextOwner {
  WideString text = u"From the owner";
  bool pointAtOwnText = false;
  int asked = 0;
  std::vector<LPARAM> askedData;

  LRESULT Answer(NMHDR& header) {
    if (header.code != LVN_GETDISPINFOW) return 0;
    auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
    ++asked;
    askedData.push_back(info.item.lParam);
    EXPECT_TRUE(info.item.mask & LVIF_TEXT);
    if (pointAtOwnText) {
      info.item.pszText = text.data();
      return 0;
    }
    const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax);
    const std::size_t copied = std::min(text.size(), room - 1);
    std::copy_n(text.data(), copied, info.item.pszText);
    info.item.pszText[copied] = 0;
    return 0;
  }
};

TEST_F(ListViewTest, ARowKeepsItsOwnTextOrNone) {
  AddTextRow(0, u"Lake, Ann", 1);
  AddTextRow(1, u"", 2);
  AddTextRow(2, nullptr, 3);
  EXPECT_EQ(TextOf(0), u"Lake, Ann");
  EXPECT_EQ(TextOf(0, 5), u"Lake");  // cut to the room, with its zero
  EXPECT_EQ(TextOf(1), u"");
  EXPECT_EQ(TextOf(2), u"");

  // A new text replaces the old one; the caller's buffer may change after.
  WideString changed = u"Moor, Bea";
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 0;
  item.pszText = changed.data();
  ASSERT_TRUE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  changed[0] = u'X';
  EXPECT_EQ(TextOf(0), u"Moor, Bea");
}

TEST_F(ListViewTest, ACallbackRowAsksItsOwnerForTheTextEachTime) {
  TextOwner owner;
  answerNotify_ = [&](NMHDR& header) { return owner.Answer(header); };
  AddTextRow(0, u"Own", 10);
  AddTextRow(1, LPSTR_TEXTCALLBACKW, 11);
  PumpMessagesUntilIdle();
  owner.asked = 0;
  owner.askedData.clear();

  EXPECT_EQ(TextOf(1), u"From the owner");
  EXPECT_EQ(owner.askedData, std::vector<LPARAM>{11});
  owner.text = u"Changed by the owner";  // no copy is kept
  EXPECT_EQ(TextOf(1), u"Changed by the owner");
  EXPECT_EQ(TextOf(1, 8), u"Changed");
  owner.pointAtOwnText = true;
  EXPECT_EQ(TextOf(1), u"Changed by the owner");
  EXPECT_EQ(TextOf(1, 8), u"Changed");
  EXPECT_EQ(owner.asked, 5);

  // The row with its own text never asks.
  owner.asked = 0;
  EXPECT_EQ(TextOf(0), u"Own");
  EXPECT_EQ(owner.asked, 0);

  // A row given its own text again stops asking.
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 1;
  item.pszText = const_cast<LPWSTR>(u"Now its own");
  ASSERT_TRUE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  PumpMessagesUntilIdle();
  owner.asked = 0;
  EXPECT_EQ(TextOf(1), u"Now its own");
  EXPECT_EQ(owner.asked, 0);
}

TEST_F(ListViewTest, ACallbackRowDrawsWhatARowWithTheSameTextDraws) {
  TextOwner owner;
  owner.text = u"Lake, Ann";
  answerNotify_ = [&](NMHDR& header) { return owner.Answer(header); };
  AddTextRow(0, u"Lake, Ann", 1);
  AddTextRow(1, LPSTR_TEXTCALLBACKW, 2);
  AddTextRow(2, u"Moor, Bea", 3);
  InvalidateRect(list_, nullptr, TRUE);
  PumpMessagesUntilIdle();
  EXPECT_GT(owner.asked, 0);
  const std::vector<COLORREF> own = RowPixels(0);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(RowPixels(1), own);
  EXPECT_NE(RowPixels(2), own);  // a different text draws differently

  owner.text = u"Moor, Bea";
  InvalidateRect(list_, nullptr, TRUE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(RowPixels(1), RowPixels(2));
}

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

// Rows streaming in while the page fills, and rows inserted among them once
// the scroll bar shows: each row that shows, even in part at the page's foot,
// is drawn once it is added; a row below the client area is not.
TEST_F(ListViewTest, EachRowAddedWithinThePageIsDrawn) {
  // A list whose foot shows half a row.
  RECT first{};
  AddRows(1);
  ListView_GetItemRect(list_, 0, &first, LVIR_BOUNDS);
  ListView_DeleteAllItems(list_);
  const int rowHeight = first.bottom - first.top;
  ASSERT_GT(rowHeight, 1);
  RECT window{};
  GetWindowRect(list_, &window);
  MapWindowPoints(nullptr, GetParent(list_), reinterpret_cast<POINT*>(&window), 2);
  MoveWindow(list_, window.left, window.top, window.right - window.left, first.top + 4 * rowHeight + rowHeight / 2, TRUE);
  PumpMessagesUntilIdle();
  const int perPage = ListView_GetCountPerPage(list_);
  ASSERT_EQ(perPage, 4);

  std::vector<int> drawn;
  answerNotify_ = [&](NMHDR& header) -> LRESULT {
    if (header.code != NM_CUSTOMDRAW) return 0;
    const auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) drawn.push_back(static_cast<int>(draw.nmcd.dwItemSpec));
    return draw.nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  };
  RECT client{};
  GetClientRect(list_, &client);
  const auto insertAndCheck = [&](int index) {
    SCOPED_TRACE("row " + std::to_string(index) + " of " + std::to_string(ListView_GetItemCount(list_) + 1));
    drawn.clear();
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    ASSERT_EQ(ListView_InsertItem(list_, &item), index);
    PumpMessagesUntilIdle();
    RECT row{};
    ListView_GetItemRect(list_, index, &row, LVIR_BOUNDS);
    const bool shows = row.top < client.bottom;
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), index) != drawn.end(), shows);
  };
  for (int index = 0; index < perPage + 3; ++index) insertAndCheck(index);
  for (int index : {perPage - 1, perPage, perPage + 1, perPage + 2}) insertAndCheck(index);
}

// Rows streaming in below the page, each handled before the next as the find
// dialog handles them: the scroll bar is painted again only when its thumb
// would move or change size, and after every row it shows exactly what a full
// repaint draws.
TEST_F(ListViewTest, StreamedRowsRepaintTheScrollBarOnlyWhenItsThumbChanges) {
  const int perPage = ListView_GetCountPerPage(list_);
  ASSERT_GT(perPage, 1);
  AddRows(perPage + 1);
  RECT list{};
  GetWindowRect(list_, &list);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const auto barColumn = [&] {
    std::vector<COLORREF> pixels;
    for (LONG y = list.top; y < list.bottom; ++y) pixels.push_back(ScreenPixel(list.right - bar / 2, y));
    return pixels;
  };
  int asked = 0, left = 0;
  for (int added = 0; added < 40 * perPage; ++added) {
    SCOPED_TRACE("row " + std::to_string(ListView_GetItemCount(list_) + 1));
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list_);
    ASSERT_EQ(ListView_InsertItem(list_, &item), item.iItem);
    RECT update{};
    if (GetUpdateRect(list_, &update, FALSE)) {
      ++asked;
    } else {
      ++left;
    }
    PumpMessagesUntilIdle();
    const std::vector<COLORREF> streamed = barColumn();
    InvalidateRect(list_, nullptr, TRUE);
    PumpMessagesUntilIdle();
    ASSERT_EQ(streamed, barColumn()) << "the bar as streamed differs from a full repaint";
  }
  EXPECT_GT(asked, 0) << "the thumb shrinks while the first pages come in";
  EXPECT_GT(left, asked) << "most rows leave the thumb as it is and ask for no paint";

  // A paint of part of the bar leaves it unknown what the bar shows: the next
  // row asks for it again although its thumb stays.
  RECT client{};
  GetClientRect(list_, &client);
  const RECT lowerHalf{client.right - bar, (client.top + client.bottom) / 2, client.right, client.bottom};
  InvalidateRect(list_, &lowerHalf, TRUE);
  PumpMessagesUntilIdle();
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = ListView_GetItemCount(list_);
  ASSERT_EQ(ListView_InsertItem(list_, &item), item.iItem);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(list_, &update, FALSE));
  PumpMessagesUntilIdle();
  const std::vector<COLORREF> streamed = barColumn();
  InvalidateRect(list_, nullptr, TRUE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(streamed, barColumn());
}

// Lists taking turns, one destroyed and another made in between: each
// message reaches the list it is for (the control objects are looked up by
// handle, and a thread keeps the one it looked up last).
TEST_F(ListViewTest, ListsTakingTurnsEachKeepTheirOwnRows) {
  const auto makeList = [&] {
    return CreateWindowExW(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 100, dialog_, nullptr,
                           nullptr, nullptr);
  };
  const auto addRow = [](HWND list) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    return ListView_InsertItem(list, &item);
  };
  HWND first = makeList();
  HWND second = makeList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (int turn = 0; turn < 3; ++turn) {
    EXPECT_EQ(addRow(first), turn);
    EXPECT_EQ(addRow(second), 2 * turn);
    EXPECT_EQ(addRow(second), 2 * turn + 1);
    EXPECT_EQ(addRow(list_), turn);
  }
  EXPECT_EQ(ListView_GetItemCount(first), 3);
  EXPECT_EQ(ListView_GetItemCount(second), 6);
  EXPECT_EQ(ListView_GetItemCount(list_), 3);

  // The list last spoken to goes; one made after it starts empty, and the
  // others keep theirs.
  ASSERT_TRUE(DestroyWindow(list_));
  HWND third = makeList();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(ListView_GetItemCount(list_), 0) << "a destroyed list answers nothing";
  EXPECT_EQ(ListView_GetItemCount(third), 0);
  EXPECT_EQ(addRow(third), 0);
  EXPECT_EQ(ListView_GetItemCount(second), 6);
  ASSERT_TRUE(DestroyWindow(second));
  EXPECT_EQ(ListView_GetItemCount(first), 3);
  EXPECT_EQ(ListView_GetItemCount(third), 1);
  DestroyWindow(first);
  DestroyWindow(third);
  list_ = nullptr;
}

// The list keeps its page measured from one insert to the next; every input
// of that measure makes it measure again: the list's size, its font, its
// small images, and the header's height or visibility changed by the list's
// owner. After each change the page and the rows' rectangles are what the
// window system and the font say now.
TEST_F(ListViewTest, ThePageFollowsEachOfItsInputs) {
  HWND header = ListView_GetHeader(list_);
  ASSERT_NE(header, nullptr);
  constexpr int kImageHeight = 40;
  HIMAGELIST images = ImageList_Create(16, kImageHeight, ILC_COLOR | ILC_MASK, 1, 0);
  ASSERT_NE(images, nullptr);
  bool imagesSet = false;
  LOGFONTW description{};
  description.lfHeight = -ScaleToScreen(24);
  description.lfWeight = FW_NORMAL;
  HFONT large = CreateFontIndirectW(&description);
  ASSERT_NE(large, nullptr);
  const auto original = reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0));
  RECT place{};
  GetWindowRect(list_, &place);
  MapWindowPoints(nullptr, GetParent(list_), reinterpret_cast<POINT*>(&place), 2);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;

  struct Page {
    int headerHeight;
    int rowHeight;
    int rows;
    bool operator==(const Page&) const = default;
  };
  const auto expected = [&] {
    Page page{0, 0, 0};
    if (GetWindowLongW(header, GWL_STYLE) & WS_VISIBLE) {
      RECT rect{};
      GetWindowRect(header, &rect);
      page.headerHeight = rect.bottom - rect.top;
    }
    HDC dc = GetDC(list_);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(list_, dc);
    page.rowHeight = metrics.tmHeight + ScaleToScreen(2);
    if (imagesSet) page.rowHeight = std::max(page.rowHeight, kImageHeight);
    RECT client{};
    GetClientRect(list_, &client);
    page.rows = std::max(0, static_cast<int>(client.bottom - page.headerHeight) / page.rowHeight);
    return page;
  };
  const auto shown = [&] {
    RECT second{};
    EXPECT_TRUE(ListView_GetItemRect(list_, 1, &second, LVIR_BOUNDS));
    const int rowHeight = second.bottom - second.top;
    return Page{static_cast<int>(second.top) - rowHeight, rowHeight, ListView_GetCountPerPage(list_)};
  };
  AddRows(4 * ListView_GetCountPerPage(list_));
  ASSERT_EQ(shown(), expected());

  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"the list made shorter", [&] { MoveWindow(list_, place.left, place.top, width, height / 2, TRUE); }},
      {"a larger font", [&] { SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE); }},
      {"small images taller than a line",
       [&] {
         imagesSet = true;
         ListView_SetImageList(list_, images, LVSIL_SMALL);
       }},
      {"the small images taken away",
       [&] {
         imagesSet = false;
         ListView_SetImageList(list_, nullptr, LVSIL_SMALL);
       }},
      {"the list made taller", [&] { MoveWindow(list_, place.left, place.top, width, height, TRUE); }},
      {"the header made taller by its owner",
       [&] {
         RECT rect{};
         GetWindowRect(header, &rect);
         MoveWindow(header, 0, 0, width, rect.bottom - rect.top + 25, TRUE);
       }},
      {"the header hidden", [&] { ShowWindow(header, SW_HIDE); }},
      {"the header shown again", [&] { ShowWindow(header, SW_SHOW); }},
      {"the font given back", [&] { SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(original), TRUE); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Page before = shown();  // measured, and kept, before the change
    step.act();
    PumpMessagesUntilIdle();
    const Page now = expected();
    ASSERT_NE(now, before) << "the step changes nothing the page depends on";
    EXPECT_EQ(shown(), now);
    // A row streamed in after the change is placed by the new page too.
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list_);
    ASSERT_EQ(ListView_InsertItem(list_, &item), item.iItem);
    EXPECT_EQ(ListView_GetCountPerPage(list_), now.rows);
  }
  ListView_SetImageList(list_, nullptr, LVSIL_SMALL);
  ImageList_Destroy(images);
  DeleteObject(large);
}

}  // namespace
}  // namespace quorix::testing
