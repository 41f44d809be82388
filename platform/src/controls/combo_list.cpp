// The drop-down list of a combo box (see combo_list.h).
#include "controls/combo_list.h"

#include <algorithm>
#include <utility>

#include "controls/combo_parts.h"
#include "controls/painter.h"

namespace quorix::controls {
namespace {

// Runs a popup that keeps no copy of the items: it asks the combo box for the count, texts and
// current item by message whenever it needs them. Open creates the window and OnCreate ties it to
// its combo box. A press sets downInside_ and starts row tracking or a thumb drag, moves update
// that state, and a release over a row, like a press outside, ends in Pick. Scrolling goes through
// ScrollTo, which alone changes top_. OnPaint also places the scroll bar that later hit tests rely
// on.
constexpr const char16_t* kClassName = u"QuorixComboList";

// Lives on Open's stack. That is enough because CreateWindowExW delivers WM_CREATE, where OnCreate
// copies both values, before it returns.
struct OpenRequest {
  HWND combo;
  int rowHeight;
};

}  // namespace

void ComboList::Register() { RegisterControlClass(kClassName, &ControlProcedure<ComboList>); }

HWND ComboList::Open(HWND combo, const RECT& rect, int rowHeight, HFONT font) {
  OpenRequest request{combo, rowHeight};
  // A popup is owned by a top-level window, so climb out of the child windows first.
  HWND top = combo;
  while (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  HWND list = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP | WS_BORDER,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, top, nullptr,
                              nullptr, &request);
  if (!list) return nullptr;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ShowWindow(list, SW_SHOWNA);
  SetCapture(list);
  return list;
}

void ComboList::OnCreate(const CREATESTRUCTW& create) {
  const auto* request = static_cast<const OpenRequest*>(create.lpCreateParams);
  combo_ = request->combo;
  // At least 1, because PerPage and RowAt divide by it.
  rowHeight_ = std::max(1, request->rowHeight);
  FollowSelection();
}

int ComboList::Count() const { return static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0)); }

int ComboList::PerPage() const { return std::max<int>(1, ClientRect().bottom / rowHeight_); }

void ComboList::ScrollTo(int top) {
  // With 10 items and 6 per page, top stays within 0 to 4. The inner max keeps the upper bound
  // from going below 0 when everything fits, which std::clamp requires.
  top = std::clamp(top, 0, std::max(0, Count() - PerPage()));
  if (top == top_) return;
  top_ = top;
  Invalidate();
}

void ComboList::FollowSelection() {
  int selected = static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
  if (selected == followed_) return;
  // Remembering the item lets the user scroll away from it: later paints leave top_ alone until
  // the selection changes. With 6 rows per page and top_ 0, selecting item 8 scrolls to 3, so it
  // becomes the last full row.
  followed_ = selected;
  if (selected < 0) return;
  if (selected < top_) ScrollTo(selected);
  else if (selected >= top_ + PerPage()) ScrollTo(selected - PerPage() + 1);
}

int ComboList::RowAt(POINT point) const {
  RECT client = ClientRect();
  // Leaving out the bar means that releasing on an arrow gives -1 and picks nothing.
  if (Scrolls()) client.right = scrollBar_.Area().left;
  if (!PtInRect(&client, point)) return -1;
  int row = top_ + point.y / rowHeight_;
  return row < Count() ? row : -1;
}

void ComboList::OnWheel(int turn) { ScrollTo(top_ + ScrollBarPart::RowsForWheel(turn)); }

void ComboList::Pick(int row) {
  // Handling the message deletes this object, so callers must not touch members after Pick
  // returns.
  HWND combo = combo_;
  ReleaseCapture();
  // The combo box destroys this window while it handles the pick.
  SendMessageW(combo, kComboListPicked, static_cast<WPARAM>(static_cast<LONG_PTR>(row)), 0);
}

void ComboList::OnStylusDown(POINT point) {
  RECT client = ClientRect();
  downInside_ = PtInRect(&client, point) != FALSE;
  if (!downInside_) {
    // A tap outside cancels the list. On a window that never takes the
    // activation (the input panel, which types into the focused field) the tap
    // then goes on to it: the letter tapped is not lost.
    POINT screen = point;
    ClientToScreen(Window(), &screen);
    HWND under = WindowFromPoint(screen);
    // Decided before Pick and kept in locals, since the members are gone afterwards. The list
    // itself can be under the point when its border is tapped.
    const bool passOn = under && under != Window() &&
                        (GetWindowLongW(under, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    Pick(-1);
    if (passOn && IsWindow(under)) {
      POINT local = screen;
      ScreenToClient(under, &local);
      SendMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON,
                   MAKELONG(static_cast<WORD>(static_cast<SHORT>(local.x)), static_cast<WORD>(static_cast<SHORT>(local.y))));
    }
    return;
  }
  if (Scrolls()) {
    switch (scrollBar_.HitTest(point)) {
      case ScrollBarPart::Hit::LineUp: ScrollTo(top_ - 1); return;
      case ScrollBarPart::Hit::LineDown: ScrollTo(top_ + 1); return;
      case ScrollBarPart::Hit::PageUp: ScrollTo(top_ - PerPage()); return;
      case ScrollBarPart::Hit::PageDown: ScrollTo(top_ + PerPage()); return;
      case ScrollBarPart::Hit::Thumb:
        draggingThumb_ = true;
        dragStartTop_ = top_;
        dragStartY_ = point.y;
        return;
      case ScrollBarPart::Hit::None: break;
    }
  }
  tracked_ = RowAt(point);
  Invalidate();
}

void ComboList::OnStylusMove(POINT point, bool down) {
  if (!down || !downInside_) return;
  if (draggingThumb_) {
    // Measured from where the drag began, not from the last move, so rounding does not add up.
    ScrollTo(scrollBar_.PositionForDrag(dragStartTop_, point.y - dragStartY_));
    return;
  }
  int row = RowAt(point);
  if (row != tracked_) {
    tracked_ = row;
    Invalidate();
  }
}

void ComboList::OnStylusUp(POINT point) {
  if (!downInside_) return;
  downInside_ = false;
  // Ending a thumb drag over a row must not pick that row.
  if (std::exchange(draggingThumb_, false)) return;
  int row = RowAt(point);
  if (row >= 0) Pick(row);
}

void ComboList::OnPaint() {
  FollowSelection();
  Painter painter(Window(), Font());
  RECT client = painter.Client();
  painter.Fill(client, GetSysColor(COLOR_WINDOW));
  if (Scrolls()) {
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    scrollBar_.Place(RECT{client.right - bar, client.top, client.right, client.bottom});
    scrollBar_.Set(Count(), PerPage(), top_);
    scrollBar_.Draw(painter);
    client.right -= bar;
  }
  int highlighted = tracked_ >= 0 ? tracked_ : static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
  int count = Count();
  for (int row = top_; row < count; ++row) {
    RECT box{client.left, (row - top_) * rowHeight_, client.right, (row - top_ + 1) * rowHeight_};
    // Compares the top edge, so a partly visible last row is still drawn although PerPage does not
    // count it.
    if (box.top >= client.bottom) break;
    int length = static_cast<int>(SendMessageW(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0));
    // One extra unit for the terminator, cut off again below. A failed length query (-1) gives an
    // empty text.
    WideString text(static_cast<std::size_t>(std::max(0, length)) + 1, u'\0');
    SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    bool lit = row == highlighted;
    if (lit) painter.Fill(box, GetSysColor(COLOR_HIGHLIGHT));
    box.left += 2;
    painter.Text(text, box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                 lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  }
}

}  // namespace quorix::controls
