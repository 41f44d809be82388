// The static control ("STATIC"): a text label, left, centred or right-aligned;
// with SS_NOTIFY a tap sends STN_CLICKED to the parent.
#pragma once

#include "controls/control.h"

namespace quorix::controls {

class StaticControl final : public Control {
 public:
  using Control::Control;
  static void Register();

 protected:
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  LRESULT DialogCode() override { return DLGC_STATIC; }
};

}  // namespace quorix::controls
