// The list view in report view (see list_view.h).
#include "controls/list_view.h"

#include <algorithm>

#include "controls/header.h"
#include "controls/painter.h"
#include "platform/screen.h"

namespace quorix::controls {
namespace {

// Shows rows of text below a header child window, with a selection, a scroll position and a scroll
// bar it draws itself. Stylus, keys and LVM messages end in a few shared steps: ChangeState alters
// a row's state and asks the parent first, ScrollTo keeps top_ in range. The column widths live in
// the header and are fetched by message. Heights and rows per page are measured once and kept
// until a layout or a header change drops them. Painting records the scroll bar it drew, which
// lets an insertion repaint as little as possible. Notifications run parent code that may change
// the rows.
constexpr int kHeaderId = 0;
// Room for the text a parent gives for one row to be drawn.
constexpr std::size_t kDrawnTextUnits = 260;

}  // namespace

void ListView::Register() { RegisterControlClass(WC_LISTVIEW, &ControlProcedure<ListView>, CS_DBLCLKS); }

// The header class has to be registered by now, which EnsureControlClasses does just before the
// list view's. The height passed here is provisional, as Layout sizes the header again with the
// list's font. With LVS_NOCOLUMNHEADER no header is made, so code that uses header_ tests it
// first.
void ListView::OnCreate(const CREATESTRUCTW& create) {
  if (!(create.style & LVS_NOCOLUMNHEADER))
    header_ = CreateWindowExW(0, WC_HEADER, u"", WS_CHILD | WS_VISIBLE, 0, 0, create.cx, Header::HeightFor(nullptr),
                              Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kHeaderId)), create.hInstance,
                              nullptr);
  Layout();
}

// Measures on the first use after ForgetPage and answers from the stored result until the next
// one. Whatever changes the font, the small images, the client size or the header must therefore
// call ForgetPage, or rows are placed by old heights.
const ListView::PageMeasure& ListView::Page() const {
  if (!page_) page_ = MeasurePage();
  return *page_;
}

ListView::PageMeasure ListView::MeasurePage() const {
  PageMeasure page;
  // The header's own style: while the list itself is still hidden (as in a
  // dialog being made) the header is laid out all the same.
  if (header_ && (GetWindowLongW(header_, GWL_STYLE) & WS_VISIBLE)) {
    RECT rect{};
    GetWindowRect(header_, &rect);
    page.headerHeight = rect.bottom - rect.top;
  }
  const int text = LineHeight(Font()) + ScaleToScreen(2);
  int width = 0;
  int height = 0;
  // The taller of text line and icon decides; when the icon size can't be had, the text line does.
  page.rowHeight = smallImages_ && ImageList_GetIconSize(smallImages_, &width, &height) ? std::max(text, height) : text;
  const RECT client = ClientRect();
  // Counts whole rows only: a client height of 205 with a header of 20 and rows of 18 gives 185 /
  // 18 = 10, and the strip left over is not counted. A client area lower than the header gives 0,
  // which is why callers raise the count to 1 before stepping by it.
  page.rows = std::max(0, static_cast<int>(client.bottom - client.top - page.headerHeight) / std::max(1, page.rowHeight));
  return page;
}

int ListView::ColumnWidth(int column) const {
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  if (!header_ || !SendMessageW(header_, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)))
    return 0;
  return item.cxy;
}

// With no columns the rows span the client width, so that they can still be hit.
int ListView::ColumnsWidth() const {
  int count = header_ ? static_cast<int>(SendMessageW(header_, HDM_GETITEMCOUNT, 0, 0)) : 0;
  int width = 0;
  for (int column = 0; column < count; ++column) width += ColumnWidth(column);
  return count ? width : ClientRect().right;
}

// The order matters: the old measure goes first, then the header gets its new height, and only
// then is HeaderHeight read to place the scroll bar below it. The last step clamps the scroll
// position to the new page: with 30 rows and top_ 20, a page growing from 10 to 15 rows moves top_
// to 15.
void ListView::Layout() {
  ForgetPage();
  RECT client = ClientRect();
  if (header_) MoveWindow(header_, 0, 0, client.right, Header::HeightFor(Font()), TRUE);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  scrollBar_.Place(RECT{client.right - bar, HeaderHeight(), client.right, client.bottom});
  ScrollTo(top_);
}

void ListView::OnSize(int, int) { Layout(); }

// The layout is done even without a redraw, because row height, header height and page size depend
// on the font.
void ListView::OnFontChanged(bool redraw) {
  if (header_) SendMessageW(header_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), redraw);
  Layout();
  if (redraw) Invalidate();
}

// Plain arithmetic with no range check. A row scrolled out above gets a rectangle above the rows'
// area: with top_ 5, a header of 20 and rows of 18, row 3 starts at 20 - 36 = -16.
RECT ListView::RowRect(int index) const {
  int height = RowHeight();
  int top = HeaderHeight() + (index - top_) * height;
  return RECT{0, top, ColumnsWidth(), top + height};
}

int ListView::RowAt(POINT point) const {
  // Points in the header must be turned away before the division, which rounds toward zero and
  // would take a point just above the first row for that row.
  if (point.y < HeaderHeight() || point.x >= ColumnsWidth()) return -1;
  // With top_ 5, a header of 20 and rows of 18, y 57 gives 5 + 37 / 18 = 7. Below the last row the
  // index is not valid and the result is -1.
  int index = top_ + (point.y - HeaderHeight()) / std::max(1, RowHeight());
  return Valid(index) ? index : -1;
}

// Callers may pass any number and rely on the clamp: 30 rows with 10 per page allow 0 to 20, and
// fewer rows than a page allow only 0. Passing top_ itself brings it back into range after rows or
// page size changed.
void ListView::ScrollTo(int top) {
  int highest = std::max(0, Count() - PerPage());
  top = std::clamp(top, 0, highest);
  if (top != top_) Invalidate();
  top_ = top;
}

// Scrolls no further than needed: with top_ 0 and 10 rows per page, row 12 leads to top_ 3, which
// makes it the last whole row shown.
void ListView::EnsureVisible(int index) {
  if (!Valid(index)) return;
  if (index < top_) ScrollTo(index);
  else if (index >= top_ + std::max(1, PerPage())) ScrollTo(index - std::max(1, PerPage()) + 1);
}

// The index must be valid on entry. The mask names the bits to change, so state 0 with
// LVIS_SELECTED clears the selection and leaves the focus as it is. When nothing would change, the
// parent hears nothing.
void ListView::ChangeState(int index, UINT state, UINT mask) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  UINT changed = (row.state & ~mask) | (state & mask);
  if (changed == row.state) return;
  NMLISTVIEW change{};
  change.iItem = index;
  change.uOldState = row.state;
  change.uNewState = changed;
  change.uChanged = LVIF_STATE;
  change.lParam = row.data;
  if (Notify(change.hdr, LVN_ITEMCHANGING) != 0) return;  // the parent refuses
  // The parent may have deleted rows while answering, so the index is tested again and the row is
  // looked up afresh; the reference taken above may be dangling by now.
  if (!Valid(index)) return;
  rows_[static_cast<std::size_t>(index)].state = changed;
  Invalidate();
  Notify(change.hdr, LVN_ITEMCHANGED);
}

// Clears the other rows before setting the chosen one, so the parent hears of the lost selection
// first and there is a moment with none. Count is read anew in each round because those
// notifications may remove rows. A change that the parent refuses leaves that other row selected.
void ListView::SelectOnly(int index) {
  for (int other = 0; other < Count(); ++other)
    if (other != index && (rows_[static_cast<std::size_t>(other)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
      ChangeState(other, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (Valid(index)) ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListView::Activate(int index, POINT where) {
  // Tested here because the parent may have removed the row while handling the NM_CLICK or
  // NM_RETURN sent just before.
  if (!Valid(index)) return;
  NMITEMACTIVATE activation{};
  activation.iItem = index;
  activation.ptAction = where;
  activation.lParam = rows_[static_cast<std::size_t>(index)].data;
  Notify(activation.hdr, LVN_ITEMACTIVATE);
}

void ListView::SyncScrollBar() { scrollBar_.Set(Count(), PerPage(), top_); }

void ListView::OnStylusDown(POINT point) {
  if (!Enabled()) return;
  // Done before the hit tests, since the focus notification lets the parent change the rows.
  if (!Focused()) SetFocus(Window());
  if (ScrollBarShown()) {
    // Rows may have come or gone since the last paint.
    SyncScrollBar();
    switch (scrollBar_.HitTest(point)) {
      case ScrollBarPart::Hit::LineUp: VerticalScroll(SB_LINEUP, 0); return;
      case ScrollBarPart::Hit::LineDown: VerticalScroll(SB_LINEDOWN, 0); return;
      case ScrollBarPart::Hit::PageUp: VerticalScroll(SB_PAGEUP, 0); return;
      case ScrollBarPart::Hit::PageDown: VerticalScroll(SB_PAGEDOWN, 0); return;
      case ScrollBarPart::Hit::Thumb:
        draggingThumb_ = true;
        dragStartY_ = point.y;
        // The drag is reckoned from this position and the stylus's whole travel, not from one move
        // to the next.
        dragStartTop_ = top_;
        SetCapture(Window());
        return;
      case ScrollBarPart::Hit::None: break;
    }
  }
  int index = RowAt(point);
  // Remembered for OnStylusUp, which sends a click only when the stylus leaves the same row. The
  // capture taken below brings that message here even if the stylus goes up outside the window.
  pressedRow_ = index;
  if (index < 0) return;
  SelectOnly(index);
  SetCapture(Window());
}

void ListView::OnStylusMove(POINT point, bool down) {
  if (draggingThumb_ && down) ScrollTo(scrollBar_.PositionForDrag(dragStartTop_, point.y - dragStartY_));
}

void ListView::OnStylusUp(POINT point) {
  if (draggingThumb_) {
    draggingThumb_ = false;
    ReleaseCapture();
    return;
  }
  // Copied and cleared before the capture is released, because OnCaptureLost clears the field too.
  int pressed = pressedRow_;
  pressedRow_ = -1;
  if (pressed < 0) return;
  ReleaseCapture();
  if (RowAt(point) != pressed) return;
  NMITEMACTIVATE click{};
  click.iItem = pressed;
  click.ptAction = point;
  Notify(click.hdr, NM_CLICK);
  // Without this style a tap selects and sends NM_CLICK but activates nothing.
  if (exStyle_ & LVS_EX_ONECLICKACTIVATE) Activate(pressed, point);
}

void ListView::OnCaptureLost() {
  draggingThumb_ = false;
  pressedRow_ = -1;
}

bool ListView::OnKeyDown(UINT key) {
  NMLVKEYDOWN keyDown{};
  keyDown.wVKey = static_cast<WORD>(key);
  Notify(keyDown.hdr, LVN_KEYDOWN);
  // Looked up after LVN_KEYDOWN, whose handler may have changed the rows or the focus.
  int focused = NextItem(-1, LVNI_FOCUSED);
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      if (rows_.empty()) return true;
      // With no focused row either arrow goes to row 0; at the ends the focus stays put. The test
      // for an empty list above is needed because the clamp requires an upper bound of at least 0.
      int next = focused < 0 ? 0 : std::clamp(focused + (key == VK_UP ? -1 : 1), 0, Count() - 1);
      SelectOnly(next);
      EnsureVisible(next);
      return true;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      if (rows_.empty()) return true;
      // One row less than a page, so that a row of the old page stays in view: with 10 per page,
      // row 4 goes to 13, or to 11 in a list of 12.
      int step = std::max(1, PerPage() - 1);
      int next = std::clamp((focused < 0 ? 0 : focused) + (key == VK_PRIOR ? -step : step), 0, Count() - 1);
      SelectOnly(next);
      EnsureVisible(next);
      return true;
    }
    case VK_RETURN:
    case VK_ACTION: {
      NMHDR header{};
      // Sent even when no row has the focus; LVN_ITEMACTIVATE needs one.
      Notify(header, NM_RETURN);
      RECT rect = RowRect(focused);
      if (focused >= 0) Activate(focused, POINT{rect.left, rect.top});
      return true;
    }
    default:
      return false;
  }
}

void ListView::OnFocus(bool gained) {
  NMHDR header{};
  Notify(header, gained ? NM_SETFOCUS : NM_KILLFOCUS);
  Invalidate();
}

// Serves both WM_VSCROLL and taps on the list's own bar. Targets may lie out of range, as ScrollTo
// clamps them: SB_BOTTOM asks for Count() and gets the last full page.
void ListView::VerticalScroll(WORD request, int position) {
  int page = std::max(1, PerPage());
  switch (request) {
    case SB_LINEUP: ScrollTo(top_ - 1); break;
    case SB_LINEDOWN: ScrollTo(top_ + 1); break;
    case SB_PAGEUP: ScrollTo(top_ - page); break;
    case SB_PAGEDOWN: ScrollTo(top_ + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(position); break;
    default: break;
  }
}

std::optional<LRESULT> ListView::OnChildNotify(NMHDR& header) {
  // The header's notifications go on to the list's parent as they are.
  if (header.code == Header::kPlacedCode) {
    // The header's height or visibility changed under the page: it is the
    // list's own business, the parent is not told.
    ForgetPage();
    return 0;
  }
  HWND parent = Parent();
  // The answer has to go back to the header, where a non-zero one for HDN_BEGINTRACKW forbids the
  // resize. Without a parent the 0 allows it.
  LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
  if (header.code == HDN_TRACKW || header.code == HDN_ITEMCHANGEDW || header.code == HDN_ENDTRACKW) Invalidate();
  return answer;
}

// An index of -1 stands for the stages that concern the whole list. The result is the parent's set
// of CDRF flags, which OnPaint uses to decide what to draw and what to report next.
LRESULT ListView::CustomDraw(HDC dc, DWORD stage, const RECT& rect, int index) {
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.dwDrawStage = stage;
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = rect;
  if (index >= 0) {
    const Row& row = rows_[static_cast<std::size_t>(index)];
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
    draw.nmcd.uItemState = ((row.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((row.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = row.data;
  }
  draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
  draw.clrTextBk = GetSysColor(COLOR_WINDOW);
  return Notify(draw.nmcd.hdr, NM_CUSTOMDRAW);
}

void ListView::SetRowText(Row& row, LPCWSTR text) {
  // LPSTR_TEXTCALLBACKW is a marker and not a readable address, so it has to be recognised before
  // the text is looked at.
  row.textCallback = text == LPSTR_TEXTCALLBACKW;
  row.text.reset();
  // Empty text takes no memory: the pointer stays null.
  if (row.textCallback || !text || !*text) return;
  const std::size_t length = WideLength(text);
  row.text = std::make_unique_for_overwrite<WCHAR[]>(length + 1);
  std::copy_n(text, length + 1, row.text.get());
}

// The view returned points into the row, into the given buffer or into a text of the owner's, so
// it must be used before any of these changes. A callback row asks the parent on each call and
// keeps nothing of the answer.
WideStringView ListView::RowText(int index, std::span<WCHAR> buffer) const {
  const Row& row = rows_[static_cast<std::size_t>(index)];
  if (!row.textCallback) return WideView(row.text.get());
  if (buffer.empty()) return {};
  // An owner that writes nothing thus yields an empty text.
  buffer[0] = 0;
  NMLVDISPINFOW info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.lParam = row.data;
  info.item.pszText = buffer.data();
  info.item.cchTextMax = static_cast<int>(buffer.size());
  Notify(info.hdr, LVN_GETDISPINFOW);
  // The owner may point at a text of its own instead of filling the buffer.
  if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
  if (info.item.pszText != buffer.data()) return WideView(info.item.pszText);
  // Ends the text even if the owner filled the buffer to its last unit.
  buffer[buffer.size() - 1] = 0;
  return WideView(buffer.data());
}

void ListView::DrawRowDefault(Painter& painter, int index, const RECT& rect) {
  const Row& row = rows_[static_cast<std::size_t>(index)];
  bool lit = (row.state & LVIS_SELECTED) && (Focused() || (Style() & LVS_SHOWSELALWAYS));
  int iconWidth = 0;
  int iconHeight = 0;
  if (smallImages_) ImageList_GetIconSize(smallImages_, &iconWidth, &iconHeight);
  // The label stays within the first column: with a column of 100, an icon 16 wide and a gap of 2
  // it runs from 18 to 100.
  RECT label{rect.left + iconWidth + ScaleToScreen(2), rect.top, std::min<LONG>(rect.right, rect.left + ColumnWidth(0)),
             rect.bottom};
  if (lit) {
    RECT band = exStyle_ & LVS_EX_FULLROWSELECT ? rect : label;
    painter.Fill(band, GetSysColor(COLOR_HIGHLIGHT));
  }
  if (smallImages_ && row.image >= 0) ImageList_Draw(smallImages_, row.image, painter.Dc(), rect.left, rect.top, ILD_TRANSPARENT);
  WCHAR given[kDrawnTextUnits];
  painter.Text(RowText(index, given), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
}

void ListView::OnPaint() {
  Painter painter(Window(), Font());
  // This pass takes up the bar's pending repaint, so the next insertion has to ask for a new one.
  scrollBarInvalid_ = false;
  RECT client = painter.Client();
  painter.Fill(client, GetSysColor(COLOR_WINDOW));
  bool bar = ScrollBarShown();
  RECT rows{0, HeaderHeight(), bar ? scrollBar_.Area().left : client.right, client.bottom};
  LRESULT whole = CustomDraw(painter.Dc(), CDDS_PREPAINT, rows, -1);
  // Rows are drawn only where this pass paints: a pass for the scroll bar
  // alone draws none.
  const RECT& area = painter.PaintArea();
  const bool rowsToPaint = area.left < rows.right && area.right > rows.left;
  if (!(whole & CDRF_SKIPDEFAULT) && rowsToPaint) {
    for (int index = top_; index < Count(); ++index) {
      RECT rect = RowRect(index);
      if (rect.top >= area.bottom) break;  // the area lies within the client area
      if (rect.bottom <= area.top) continue;  // outside what this pass paints
      // Saved and restored for each row, so that neither the clip nor what the parent sets in the
      // DC while drawing one row reaches the next. The clip keeps partly visible rows off the
      // header and the scroll bar.
      int saved = SaveDC(painter.Dc());
      IntersectClipRect(painter.Dc(), rows.left, rows.top, rows.right, rows.bottom);
      LRESULT answer = (whole & CDRF_NOTIFYITEMDRAW) ? CustomDraw(painter.Dc(), CDDS_ITEMPREPAINT, rect, index) : CDRF_DODEFAULT;
      if (!(answer & CDRF_SKIPDEFAULT)) DrawRowDefault(painter, index, rect);
      if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(painter.Dc(), CDDS_ITEMPOSTPAINT, rect, index);
      RestoreDC(painter.Dc(), saved);
    }
  }
  if (whole & CDRF_NOTIFYPOSTPAINT) CustomDraw(painter.Dc(), CDDS_POSTPAINT, rows, -1);
  if (bar) {
    // The thumb must match the current rows before it is drawn and recorded.
    SyncScrollBar();
    scrollBar_.Draw(painter);
    NoteShownBar(area);
  } else {
    shownBar_.reset();
  }
}

// Records the bar only when the pass painted all of it. After a partial pass the screen may show a
// mix of old and new, so the record is dropped and BarWouldChange then answers true.
void ListView::NoteShownBar(const RECT& paintArea) {
  const RECT& bar = scrollBar_.Area();
  RECT painted{};
  // A pass that left the bar alone left it as it was.
  if (!IntersectRect(&painted, &paintArea, &bar)) return;
  if (EqualRect(&painted, &bar)) {
    shownBar_ = ShownBar{bar, scrollBar_.Thumb()};
  } else {
    shownBar_.reset();
  }
}

bool ListView::BarWouldChange() const {
  if (!shownBar_) return true;
  const RECT thumb = scrollBar_.ThumbFor(Count(), PerPage(), top_);
  return !EqualRect(&shownBar_->area, &scrollBar_.Area()) || !EqualRect(&shownBar_->thumb, &thumb);
}

// Called after the insertion, with the bar's visibility from before it. A row above the first one
// shown shifts every visible row, and a bar that comes or goes changes their width, so both
// repaint everything. Otherwise the rows above the new one stay: with top_ 0, a header of 20 and
// rows of 18, row 3 repaints from y 74 down.
void ListView::InvalidateInsertedRow(int index, bool scrollBarBefore) {
  const int perPage = PerPage();
  const bool scrollBar = ScrollBarShown();
  if (index < top_ || scrollBar != scrollBarBefore) {
    Invalidate();
    return;
  }
  // A row more than a page below the first one shown starts below the client
  // area: only the rows up to there are measured.
  if (index - top_ <= perPage) {
    const RECT client = ClientRect();
    const int rowTop = HeaderHeight() + (index - top_) * RowHeight();
    if (rowTop < client.bottom) {
      const RECT below{client.left, rowTop, client.right, client.bottom};
      InvalidateRect(Window(), &below, TRUE);
    }
  }
  // The flag spares a run of insertions from comparing and invalidating the bar again before the
  // next paint.
  if (scrollBar && !scrollBarInvalid_ && BarWouldChange()) {
    const RECT bar = scrollBar_.Area();
    InvalidateRect(Window(), &bar, TRUE);
    scrollBarInvalid_ = true;
  }
}

LRESULT ListView::InsertItem(const LVITEMW& item) {
  // An index past the end appends: 1000 in a list of 12 gives 12, which is also the value
  // returned.
  int index = std::clamp(item.iItem, 0, Count());
  Row row;
  if (item.mask & LVIF_TEXT) SetRowText(row, item.pszText);
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  if (item.mask & LVIF_STATE) row.state = item.state & item.stateMask;
  // Must be read before the row goes in, as the comparison needs the old visibility.
  const bool scrollBarBefore = ScrollBarShown();
  const LPARAM data = row.data;
  rows_.insert(rows_.begin() + index, std::move(row));
  InvalidateInsertedRow(index, scrollBarBefore);
  NMLISTVIEW inserted{};
  inserted.iItem = index;
  inserted.lParam = data;
  Notify(inserted.hdr, LVN_INSERTITEM);
  return index;
}

bool ListView::SetItem(const LVITEMW& item) {
  if (!Valid(item.iItem)) return false;
  Row& row = rows_[static_cast<std::size_t>(item.iItem)];
  if (item.mask & LVIF_TEXT) SetRowText(row, item.pszText);
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  Invalidate();
  // Comes last because it runs parent code that may delete rows; the row reference is not used
  // after it.
  if (item.mask & LVIF_STATE) ChangeState(item.iItem, item.state, item.stateMask);
  return true;
}

// Fills just the fields named in the mask, and the state bits named in stateMask. The caller's
// buffer is handed straight to RowText, so a callback row can be answered in place; other text is
// copied and cut to fit with its zero.
bool ListView::GetItem(LVITEMW& item) const {
  if (!Valid(item.iItem)) return false;
  const Row& row = rows_[static_cast<std::size_t>(item.iItem)];
  if (item.mask & LVIF_IMAGE) item.iImage = row.image;
  if (item.mask & LVIF_PARAM) item.lParam = row.data;
  if (item.mask & LVIF_STATE) item.state = row.state & item.stateMask;
  if ((item.mask & LVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACKW && item.cchTextMax > 0) {
    const std::span<WCHAR> buffer(item.pszText, static_cast<std::size_t>(item.cchTextMax));
    const WideStringView text = RowText(item.iItem, buffer);
    // An owner's answer written into the caller's buffer is there already, terminated.
    if (text.data() != buffer.data()) {
      std::size_t copied = std::min<std::size_t>(text.size(), buffer.size() - 1);
      std::copy_n(text.data(), copied, buffer.data());
      buffer[copied] = 0;
    }
  }
  return true;
}

LRESULT ListView::DeleteItem(int index) {
  if (!Valid(index)) return FALSE;
  NMLISTVIEW deleted{};
  deleted.iItem = index;
  deleted.lParam = rows_[static_cast<std::size_t>(index)].data;
  // Sent while the row still exists, so the parent can read it and release what its data refers
  // to.
  Notify(deleted.hdr, LVN_DELETEITEM);
  rows_.erase(rows_.begin() + index);
  // Fewer rows may leave top_ too low down: with 10 per page and top_ 20, going from 30 rows to 29
  // moves it to 19.
  ScrollTo(top_);
  Invalidate();
  return TRUE;
}

// The parent gets one notification with index -1 while the rows are still there, and none for the
// single rows.
void ListView::DeleteAll() {
  NMLISTVIEW all{};
  all.iItem = -1;
  Notify(all.hdr, LVN_DELETEALLITEMS);
  rows_.clear();
  top_ = 0;
  Invalidate();
}

// The search begins after start, so -1 includes row 0. All flags given must match: with rows 2 and
// 5 selected, LVNI_SELECTED from 2 gives 5 and from 5 gives -1. With neither flag the next row is
// the answer.
int ListView::NextItem(int start, UINT flags) const {
  for (int index = std::max(0, start + 1); index < Count(); ++index) {
    UINT state = rows_[static_cast<std::size_t>(index)].state;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    return index;
  }
  return -1;
}

bool ListView::ItemRect(int index, RECT* rect) const {
  if (!rect || !Valid(index)) return false;
  // The caller passes the wanted part in rect->left, so it is read before the rectangle is
  // overwritten. A code not listed below gives the whole row.
  int code = rect->left;
  RECT row = RowRect(index);
  int iconWidth = 0;
  int iconHeight = 0;
  if (smallImages_) ImageList_GetIconSize(smallImages_, &iconWidth, &iconHeight);
  switch (code) {
    case LVIR_ICON: row.right = row.left + iconWidth; break;
    case LVIR_LABEL: row.left += iconWidth; row.right = std::min<LONG>(row.right, ColumnWidth(0)); break;
    case LVIR_SELECTBOUNDS:
      if (!(exStyle_ & LVS_EX_FULLROWSELECT)) row.right = std::min<LONG>(row.right, ColumnWidth(0));
      break;
    default: break;
  }
  *rect = row;
  return true;
}

std::optional<LRESULT> ListView::OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  switch (message) {
    case LVM_SETIMAGELIST: {
      if (wParam != LVSIL_SMALL) return 0;
      HIMAGELIST previous = smallImages_;
      smallImages_ = reinterpret_cast<HIMAGELIST>(lParam);
      // The icons may change the row height, and with it the page and the scroll range.
      Layout();
      Invalidate();
      return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETITEMCOUNT: return Count();
    case LVM_INSERTITEMW: return lParam ? InsertItem(*reinterpret_cast<const LVITEMW*>(lParam)) : -1;
    case LVM_SETITEMW: return lParam && SetItem(*reinterpret_cast<const LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_GETITEMW: return lParam && GetItem(*reinterpret_cast<LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_GETITEMTEXTW: {
      if (!lParam) return 0;
      // Works on a copy, so the caller's index and mask stay as they were; the text still lands in
      // the caller's buffer through the copied pointer.
      LVITEMW item = *reinterpret_cast<LVITEMW*>(lParam);
      item.iItem = index;
      item.mask = LVIF_TEXT;
      if (!GetItem(item)) return 0;
      return static_cast<LRESULT>(WideLength(item.pszText));
    }
    case LVM_DELETEITEM: return DeleteItem(index);
    case LVM_DELETEALLITEMS: DeleteAll(); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(index, static_cast<UINT>(lParam));
    case LVM_GETITEMRECT: return ItemRect(index, reinterpret_cast<RECT*>(lParam)) ? TRUE : FALSE;
    case LVM_SETITEMSTATE: {
      if (!lParam) return FALSE;
      const auto& item = *reinterpret_cast<const LVITEMW*>(lParam);
      // -1 addresses all rows, each with its own pair of notifications if its state changes.
      if (index == -1) {
        for (int row = 0; row < Count(); ++row) ChangeState(row, item.state, item.stateMask);
        return TRUE;
      }
      if (!Valid(index)) return FALSE;
      ChangeState(index, item.state, item.stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(index) ? static_cast<LRESULT>(rows_[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return (row.state & LVIS_SELECTED) != 0; });
    case LVM_GETCOUNTPERPAGE: return PerPage();
    case LVM_GETTOPINDEX: return top_;
    case LVM_ENSUREVISIBLE: EnsureVisible(index); return TRUE;
    // The distance comes in pixels and is cut to whole rows: with rows of 18, 40 scrolls by two
    // and -17 not at all.
    case LVM_SCROLL: ScrollTo(top_ + static_cast<int>(lParam) / std::max(1, RowHeight())); return TRUE;
    case LVM_REDRAWITEMS: Invalidate(); return TRUE;
    case LVM_HITTEST: {
      auto* test = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!test) return -1;
      test->iItem = RowAt(test->pt);
      test->iSubItem = 0;
      test->flags = test->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      return test->iItem;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(header_);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD previous = exStyle_;
      // A mask of 0 means all bits, so the style is replaced as a whole; otherwise bits outside
      // the mask keep their value.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      Invalidate();
      return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return exStyle_;
    case LVM_INSERTCOLUMNW:
    case LVM_SETCOLUMNW: {
      if (!lParam || !header_) return -1;
      const auto& column = *reinterpret_cast<const LVCOLUMNW*>(lParam);
      HDITEMW item{};
      if (column.mask & LVCF_WIDTH) { item.mask |= HDI_WIDTH; item.cxy = column.cx; }
      if (column.mask & LVCF_TEXT) { item.mask |= HDI_TEXT; item.pszText = column.pszText; }
      if (column.mask & LVCF_FMT) { item.mask |= HDI_FORMAT; item.fmt = column.fmt & 0x3; }
      UINT headerMessage = message == LVM_INSERTCOLUMNW ? HDM_INSERTITEMW : HDM_SETITEMW;
      // The header holds the only copy of the columns, so the request is translated and passed on
      // with its index unchanged.
      LRESULT result = SendMessageW(header_, headerMessage, wParam, reinterpret_cast<LPARAM>(&item));
      Invalidate();
      return result;
    }
    case LVM_GETCOLUMNW: {
      if (!lParam || !header_) return FALSE;
      auto& column = *reinterpret_cast<LVCOLUMNW*>(lParam);
      HDITEMW item{};
      item.mask = HDI_WIDTH | HDI_FORMAT | ((column.mask & LVCF_TEXT) ? HDI_TEXT : 0);
      item.pszText = column.pszText;
      item.cchTextMax = column.cchTextMax;
      // The header writes the text straight into the caller's buffer; width and format are copied
      // over once it has accepted the index.
      if (!SendMessageW(header_, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item))) return FALSE;
      column.cx = item.cxy;
      column.fmt = item.fmt;
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return ColumnWidth(index);
    case LVM_SETCOLUMNWIDTH: {
      if (!header_) return FALSE;
      HDITEMW item{};
      item.mask = HDI_WIDTH;
      item.cxy = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      LRESULT result = SendMessageW(header_, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
      Invalidate();
      return result;
    }
    case WM_VSCROLL:
      VerticalScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
      return 0;
    case WM_WINDOWPOSCHANGED:
      // The client area may have changed; WM_SIZE follows from the default
      // handling, unless a subclass keeps it back.
      ForgetPage();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace quorix::controls
