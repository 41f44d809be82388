// The single-line edit control ("EDIT"): text with a caret and a selection;
// typing, backspace, delete, left/right/home/end (with shift to select), a tap
// places the caret and a drag selects; EM_SETSEL/EM_GETSEL, EM_REPLACESEL,
// the text limit; EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_CHANGE, EN_MAXTEXT.
// Inside a combo box it hands the keys that work the drop-down list to its
// parent (see combo_parts.h).
#pragma once

#include <vector>

#include "controls/control.h"

namespace quorix::controls {

class Edit final : public Control {
 public:
  using Control::Control;
  static void Register();

 protected:
  void OnPaint() override;
  void OnStylusDown(POINT) override;
  void OnStylusMove(POINT, bool down) override;
  void OnStylusUp(POINT) override;
  bool OnKeyDown(UINT key) override;
  void OnCharacter(WCHAR character) override;
  void OnFocus(bool gained) override;
  void OnTextChanged(WideStringView text) override;
  void OnCaptureLost() override { dragging_ = false; }
  LRESULT DialogCode() override;
  std::optional<LRESULT> OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::size_t SelectionStart() const { return std::min(anchor_, caret_); }
  std::size_t SelectionEnd() const { return std::max(anchor_, caret_); }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  // Replaces the selection by user input; false when nothing changed.
  bool ReplaceSelection(WideStringView with, bool byUser);
  void StoreText(const WideString& text, bool notify);
  void MoveCaret(std::size_t position, bool extend);
  void SetSelection(LONG start, LONG end);
  std::size_t PositionAt(int x) const;
  void KeepCaretVisible();

  WideString text_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  std::size_t limit_ = 30000;
  int scroll_ = 0;  // pixels of text scrolled out at the left
  bool dragging_ = false;
  bool storing_ = false;  // our own WM_SETTEXT is running
  bool forwardListKeys_ = false;
};

}  // namespace quorix::controls
