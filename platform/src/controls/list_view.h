// The list view ("SysListView32") in report view: a header child with the
// columns, rows with text, a small image and item data, the selected and
// focused states, full-row selection (LVS_EX_FULLROWSELECT) and activation by
// one tap (LVS_EX_ONECLICKACTIVATE: LVN_ITEMACTIVATE with the row), custom
// draw (NM_CUSTOMDRAW: pre-paint, then item pre-paint per visible row, whose
// CDRF_SKIPDEFAULT answer leaves the row to the parent), a vertical scroll bar
// part when the rows exceed a page, up/down and Enter or the action key.
// Header notifications go on to the list's parent, whose answer counts.
// A row's text is kept only when one is given; a row inserted with
// LPSTR_TEXTCALLBACKW keeps none and asks its parent with LVN_GETDISPINFOW
// each time it is drawn or read (the find tool's list holds a couple of
// hundred thousand rows whose texts their owner already has).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "controls/control.h"
#include "controls/scroll_bar_part.h"

namespace quorix::controls {

class ListView final : public Control {
 public:
  using Control::Control;
  static void Register();

 protected:
  void OnCreate(const CREATESTRUCTW& create) override;
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  void OnStylusMove(POINT, bool down) override;
  void OnStylusUp(POINT) override;
  void OnWheel(int turn) override { ScrollTo(top_ + ScrollBarPart::RowsForWheel(turn)); }
  bool OnKeyDown(UINT key) override;
  void OnFocus(bool gained) override;
  void OnSize(int width, int height) override;
  void OnFontChanged(bool redraw) override;
  void OnCaptureLost() override;
  std::optional<LRESULT> OnChildNotify(NMHDR& header) override;
  LRESULT DialogCode() override { return DLGC_WANTARROWS; }
  bool WantsDialogKey(UINT key) override { return key == VK_RETURN; }
  std::optional<LRESULT> OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Small on purpose: one per row of a list that can hold hundreds of
  // thousands. The text, zero-terminated, only when the row has one of its own.
  struct Row {
    std::unique_ptr<WCHAR[]> text;
    LPARAM data = 0;
    int image = -1;
    UINT state : 31 = 0;
    UINT textCallback : 1 = 0;
  };
  // Sets a row's text from an item's pszText: a copy, the owner's callback or nothing.
  static void SetRowText(Row& row, LPCWSTR text);
  // A row's text: its own, or what the parent answers to LVN_GETDISPINFOW
  // (written into `buffer`).
  WideStringView RowText(int index, std::span<WCHAR> buffer) const;

  int Count() const { return static_cast<int>(rows_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  int HeaderHeight() const { return Page().headerHeight; }
  int RowHeight() const { return Page().rowHeight; }
  int PerPage() const { return Page().rows; }
  int ColumnsWidth() const;
  int ColumnWidth(int column) const;
  bool ScrollBarShown() const { return Count() > PerPage(); }
  void Layout();
  RECT RowRect(int index) const;
  int RowAt(POINT point) const;
  void ScrollTo(int top);
  void EnsureVisible(int index);
  // Changes a row's state bits in `mask`, with LVN_ITEMCHANGING/LVN_ITEMCHANGED.
  void ChangeState(int index, UINT state, UINT mask);
  // Makes `index` the only selected row and the focused one.
  void SelectOnly(int index);
  void Activate(int index, POINT where);
  void DrawRowDefault(class Painter& painter, int index, const RECT& rect);
  LRESULT CustomDraw(HDC dc, DWORD stage, const RECT& rect, int index);
  void VerticalScroll(WORD request, int position);
  // Tells the scroll bar part the rows, the page and the first row shown.
  void SyncScrollBar();

  // Invalidates what a row inserted at index changes: the rows from it down
  // and the scroll bar, or everything when rows above the first shown moved or
  // the scroll bar came (the rows then narrow). A find inserts thousands of
  // rows below the last one shown, and each would otherwise repaint the list.
  void InvalidateInsertedRow(int index, bool scrollBarBefore);
  // Notes what a paint of the area left the scroll bar showing.
  void NoteShownBar(const RECT& paintArea);
  // Whether the bar, with the rows now held, would look other than it does on
  // the screen.
  bool BarWouldChange() const;
  LRESULT InsertItem(const LVITEMW& item);
  bool SetItem(const LVITEMW& item);
  bool GetItem(LVITEMW& item) const;
  LRESULT DeleteItem(int index);
  void DeleteAll();
  int NextItem(int start, UINT flags) const;
  bool ItemRect(int index, RECT* rect) const;

  // The page: the header's height, a row's and how many whole rows fit below
  // the header. Measuring it asks the window system for the list's and the
  // header's rectangles and the header's style, makes a device context for
  // the font's line and asks the image list, and every row inserted, drawn or
  // hit needs it; a find inserts a couple of hundred thousand rows one by one.
  // So it is measured once and kept until one of its inputs changes: the
  // list's place or size (WM_WINDOWPOSCHANGED, WM_SIZE), its font, its small
  // images, and the header's size or visibility (the header tells its parent,
  // see Header::kPlacedCode).
  struct PageMeasure {
    int headerHeight = 0;
    int rowHeight = 1;
    int rows = 0;
  };
  const PageMeasure& Page() const;
  PageMeasure MeasurePage() const;
  void ForgetPage() { page_.reset(); }

  std::vector<Row> rows_;
  mutable std::optional<PageMeasure> page_;
  HWND header_ = nullptr;
  HIMAGELIST smallImages_ = nullptr;
  DWORD exStyle_ = 0;
  int top_ = 0;
  ScrollBarPart scrollBar_;
  // The scroll bar waits for a paint already: rows streaming in below the
  // last one shown need not ask for it again.
  bool scrollBarInvalid_ = false;
  // The scroll bar as the screen shows it since it was last painted whole;
  // nothing when it is not shown or was painted only in part. A row added
  // below the page asks for the bar to be painted only when its thumb would
  // change: with thousands of rows streaming in, the thumb keeps its place and
  // size for most of them, and each paint of the bar cost a pass of the list
  // and of the screen.
  struct ShownBar {
    RECT area;
    RECT thumb;
  };
  std::optional<ShownBar> shownBar_;
  int pressedRow_ = -1;
  bool draggingThumb_ = false;
  int dragStartY_ = 0;
  int dragStartTop_ = 0;
};

}  // namespace quorix::controls
