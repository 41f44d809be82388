// The header control ("SysHeader32") of a report-view list: column captions
// and widths. A stylus down on a divider asks the parent with HDN_BEGINTRACKW
// (an answer of non-zero forbids the resize), a drag resizes with HDN_TRACKW
// and ends with HDN_ENDTRACKW and HDN_ITEMCHANGEDW; a double tap on a divider
// sends HDN_DIVIDERDBLCLICKW; a tap on a caption HDN_ITEMCLICKW.
#pragma once

#include <vector>

#include "controls/control.h"

namespace quorix::controls {

class Header final : public Control {
 public:
  using Control::Control;
  static void Register();
  // The header's height for its font.
  static int HeightFor(HFONT font);
  // The code of the WM_NOTIFY a header sends its parent when its size or its
  // visibility changed: a list view keeps its page measured and forgets it
  // then (a list's owner may move or hide the header it got with
  // LVM_GETHEADER). A parent that knows nothing of it ignores it, as it does
  // any code it does not handle.
  static constexpr UINT kPlacedCode = HDN_FIRST - 99;

 protected:
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  void OnStylusMove(POINT, bool down) override;
  void OnStylusUp(POINT) override;
  void OnCaptureLost() override { tracking_ = -1; }
  std::optional<LRESULT> OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Column {
    WideString text;
    int width = 0;
    int format = HDF_LEFT;
    LPARAM data = 0;
  };
  // The column whose right edge is under x, or -1.
  int DividerAt(int x) const;
  int ColumnAt(int x) const;
  LRESULT Tell(UINT code, int column);
  bool Store(int index, const HDITEMW& item);

  std::vector<Column> columns_;
  int tracking_ = -1;
  int trackStartX_ = 0;
  int trackStartWidth_ = 0;
  DWORD lastDividerTap_ = 0;
  int lastDivider_ = -1;
  int pressX_ = 0;
};

}  // namespace quorix::controls
