// The drop-down list of a combo box: a popup over the dialog that shows the
// combo box's items (read with CB_GETCOUNT / CB_GETLBTEXT), follows the
// stylus, and tells the combo box what was picked (kComboListPicked). It holds
// the stylus while it is open, so a tap outside closes it as a cancel.
#pragma once

#include "controls/control.h"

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

 private:
  int RowAt(POINT point) const;
  int Count() const;
  void Pick(int row);

  HWND combo_ = nullptr;
  int rowHeight_ = 16;
  int top_ = 0;        // first row shown
  int tracked_ = -1;   // row under the stylus while it is down
  bool downInside_ = false;
};

}  // namespace quorix::controls
