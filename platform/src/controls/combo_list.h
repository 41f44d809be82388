// The drop-down list of a combo box: a popup over the dialog that shows the
// combo box's items (read with CB_GETCOUNT / CB_GETLBTEXT), follows the
// stylus, and tells the combo box what was picked (kComboListPicked). It holds
// the stylus while it is open, so a tap outside closes it as a cancel. When
// the items do not all fit, a scroll bar and the wheel reach the others, and
// the row the keys highlight is always scrolled into view.
#pragma once

#include "controls/control.h"
#include "controls/scroll_bar_part.h"

namespace quorix::controls {

class ComboList final : public Control {
 public:
  using Control::Control;
  static void Register();
  // Opens a list for `combo` at `rect` (screen coordinates), rows `rowHeight` high.
  static HWND Open(HWND combo, const RECT& rect, int rowHeight, HFONT font);

 protected:
  void OnCreate(const CREATESTRUCTW& create) override;
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  void OnStylusMove(POINT, bool down) override;
  void OnStylusUp(POINT) override;
  void OnWheel(int turn) override;

 private:
  int RowAt(POINT point) const;
  int Count() const;
  int PerPage() const;
  bool Scrolls() const { return Count() > PerPage(); }
  void ScrollTo(int top);
  // Scrolls the combo box's current item into view when it has changed.
  void FollowSelection();
  void Pick(int row);

  HWND combo_ = nullptr;
  int rowHeight_ = 16;
  int top_ = 0;        // first row shown
  int tracked_ = -1;   // row under the stylus while it is down
  bool downInside_ = false;
  int followed_ = -1;  // the current item last scrolled into view
  ScrollBarPart scrollBar_;
  bool draggingThumb_ = false;
  int dragStartTop_ = 0;
  int dragStartY_ = 0;
};

}  // namespace quorix::controls
