// The combo box ("COMBOBOX"), built from parts: an edit child (CBS_DROPDOWN;
// it is the combo box's first child window), a drop-down button part drawn at
// the right, and a popup list (combo_list.h) while dropped. Without the edit
// (CBS_DROPDOWNLIST) the selected item's text is shown in place. Items carry
// texts and item data. Notifications, in this order for a tap on an item of
// the open list: CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP; for a tap outside or
// Escape: CBN_SELENDCANCEL, CBN_CLOSEUP; CBN_DROPDOWN before the list opens;
// CBN_EDITUPDATE and CBN_EDITCHANGE for typing; CBN_SETFOCUS, CBN_KILLFOCUS.
#pragma once

#include <vector>

#include "controls/control.h"

namespace quorix::controls {

// The drop-down button part: where it is and how it looks.
class ComboButtonPart {
 public:
  void Place(const RECT& client);
  const RECT& Area() const { return area_; }
  bool Hit(POINT point) const { return PtInRect(&area_, point) != FALSE; }
  void Draw(class Painter& painter, bool pressed, bool enabled) const;

 private:
  RECT area_{};
};

class ComboBox final : public Control {
 public:
  using Control::Control;
  static void Register();

 protected:
  void OnCreate(const CREATESTRUCTW& create) override;
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  bool OnKeyDown(UINT key) override;
  void OnFocus(bool gained) override;
  void OnEnable(bool enabled) override;
  void OnSize(int width, int height) override;
  void OnTextChanged(WideStringView text) override;
  void OnFontChanged(bool redraw) override;
  void OnChildCommand(HWND child, WORD code) override;
  LRESULT DialogCode() override;
  std::optional<LRESULT> OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Item {
    WideString text;
    LPARAM data = 0;
  };

  bool HasEdit() const { return edit_ != nullptr; }
  int ItemHeight() const;
  void Layout();
  LRESULT Insert(int index, LPCWSTR text);
  LRESULT Delete(int index);
  void Reset();
  // Selects an item (-1: none) and shows its text; no notification.
  void Select(int index);
  void SetEditText(const WideString& text);
  void DropDown();
  // Closes the list; `picked` is the row the user chose, -1 for a cancel.
  void CloseUp(int picked);
  void MoveSelection(int delta);
  void FocusLeft();
  bool OwnsFocus() const;
  std::optional<LRESULT> GetText(WPARAM size, LPARAM buffer) const;

  std::vector<Item> items_;
  int selected_ = -1;
  HWND edit_ = nullptr;
  HWND list_ = nullptr;
  ComboButtonPart button_;
  int dropHeight_ = 0;
  bool suppressEditChange_ = false;
  bool hasFocus_ = false;
};

}  // namespace quorix::controls
