// What the dialog manager keeps per dialog besides the window's own slots:
// the procedure's modal state, the end result, the dialog font (owned when
// the template named one) with its base units, the default button and the
// control that had the focus when the dialog was last deactivated.
#pragma once

#include <memory>

#include "platform/dialogs.h"

namespace quorix::dialogs {

// Deletes a font it owns when it goes.
class OwnedFont {
 public:
  OwnedFont() = default;
  explicit OwnedFont(HFONT font) : font_(font) {}
  ~OwnedFont() {
    if (font_) DeleteObject(font_);
  }
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  HFONT Get() const { return font_; }
  void Reset(HFONT font) {
    if (font_) DeleteObject(font_);
    font_ = font;
  }
  HFONT Release() {
    HFONT font = font_;
    font_ = nullptr;
    return font;
  }

 private:
  HFONT font_ = nullptr;
};

struct DialogState {
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  OwnedFont ownedFont;
  HFONT font = nullptr;  // the dialog font (owned or stock)
  SIZE baseUnits{4, 8};  // pixels per 4 horizontal and 8 vertical dialog units
  int defaultId = IDOK;
  HWND lastFocus = nullptr;
  // A full-screen dialog with the shell's done button: its done button is the
  // way out that a cancel (Escape, a close request) takes when the procedure
  // leaves the cancel to the dialog manager.
  bool hasDoneButton = false;
};

// The state of a dialog of this process, or null.
DialogState* StateOf(HWND dialog);
DialogState& AddState(HWND dialog);
void RemoveState(HWND dialog);

// Base units of a font: average character width and line height.
SIZE BaseUnitsOf(HFONT font);
// Dialog units to pixels.
RECT MapUnits(const SIZE& baseUnits, short x, short y, short cx, short cy);

// Registers the dialog class once.
void EnsureDialogClass();
// Gives a control of a dialog the focus as navigation does: an edit (or a
// combo box's edit) gets all its text selected.
void FocusControl(HWND control);

}  // namespace quorix::dialogs
