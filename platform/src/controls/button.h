// The button control ("BUTTON"): push, default push, owner-drawn (WM_DRAWITEM
// to the parent, with ODS_SELECTED while pressed), check box and radio button
// (plain and automatic), group box. A press is a stylus down and an up inside
// the button, or the space key; it sends BN_CLICKED.
#pragma once

#include "controls/control.h"

namespace quorix::controls {

class Button final : public Control {
 public:
  using Control::Control;
  static void Register();

 protected:
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  void OnStylusMove(POINT, bool down) override;
  void OnStylusUp(POINT) override;
  bool OnKeyDown(UINT key) override;
  bool OnKeyUp(UINT key) override;
  void OnCaptureLost() override;
  LRESULT DialogCode() override;
  std::optional<LRESULT> OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  DWORD Kind() const { return Style() & BS_TYPEMASK; }
  bool IsRadio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }
  bool IsCheckBox() const;
  void SetPressed(bool pressed);
  void SetCheck(UINT check);
  void Click();
  void DrawOwnerDrawn(HDC dc, const RECT& client);
  void DrawPush(class Painter& painter);
  void DrawMark(class Painter& painter);

  UINT check_ = BST_UNCHECKED;
  bool pressed_ = false;
  bool tracking_ = false;
};

}  // namespace quorix::controls
