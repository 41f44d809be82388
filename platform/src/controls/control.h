// The base of every control: the one switch over incoming messages, which
// decodes each message once and calls a typed hook, and the helpers a control
// uses to notify its parent. A control class registers ControlProcedure<T>;
// the control object lives from WM_NCCREATE to WM_NCDESTROY in the window's
// first extra slot.
#pragma once

#include <memory>
#include <optional>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/wide_string.h"

namespace quorix::controls {

class Control {
 public:
  explicit Control(HWND window) : window_(window) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND Window() const { return window_; }
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Hooks, each with a default.
  virtual void OnCreate(const CREATESTRUCTW&) {}
  virtual void OnPaint() {}
  virtual void OnStylusDown(POINT) {}
  virtual void OnStylusMove(POINT, bool /*down*/) {}
  virtual void OnStylusUp(POINT) {}
  // A turn of the mouse wheel, WHEEL_DELTA a notch, up positive.
  virtual void OnWheel(int) {}
  // True when the key was used.
  virtual bool OnKeyDown(UINT) { return false; }
  virtual bool OnKeyUp(UINT) { return false; }
  virtual void OnCharacter(WCHAR) {}
  virtual void OnFocus(bool /*gained*/) { Invalidate(); }
  virtual void OnEnable(bool) { Invalidate(); }
  virtual void OnSize(int, int) {}
  // After WM_SETTEXT stored the text.
  virtual void OnTextChanged(WideStringView) { Invalidate(); }
  virtual void OnFontChanged(bool redraw) {
    if (redraw) Invalidate();
  }
  virtual void OnCaptureLost() {}
  virtual void OnChildCommand(HWND, WORD /*code*/) {}
  virtual std::optional<LRESULT> OnChildNotify(NMHDR&) { return std::nullopt; }
  virtual LRESULT DialogCode() { return 0; }
  // A key that the control takes itself in a dialog, beyond what DialogCode
  // says (a list activates its row with Enter rather than the default button).
  virtual bool WantsDialogKey(UINT /*key*/) { return false; }
  // Messages of the control's own class (BM_*, EM_*, CB_*, LVM_*, ...).
  virtual std::optional<LRESULT> OnClassMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }

  // Helpers.
  void Invalidate() const { InvalidateRect(window_, nullptr, TRUE); }
  int Id() const { return GetDlgCtrlID(window_); }
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)); }
  bool Enabled() const { return IsWindowEnabled(window_) != FALSE; }
  bool Focused() const { return GetFocus() == window_; }
  HWND Parent() const { return GetParent(window_); }
  HFONT Font() const { return font_; }
  WideString Text() const;
  RECT ClientRect() const;
  // WM_COMMAND (MAKELONG(id, code), window) to the parent.
  void NotifyCommand(WORD code) const;
  // WM_NOTIFY to the parent with the header filled in; returns the parent's answer.
  LRESULT Notify(NMHDR& header, UINT code) const;
  // The parent's WM_CTLCOLOR* answer: the background colour to fill with.
  COLORREF BackgroundFromParent(UINT ctlColorMessage, HDC dc) const;

 private:
  HWND window_;
  HFONT font_ = nullptr;
};

// Stores and retrieves the control object of a window.
void AttachControl(HWND window, std::unique_ptr<Control> control);
Control* ControlOf(HWND window);
void DetachControl(HWND window);

// The window procedure of a control class: creates T at WM_NCCREATE, passes
// every message to it and deletes it at WM_NCDESTROY.
template <typename T>
LRESULT ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachControl(window, std::make_unique<T>(window));
  Control* control = ControlOf(window);
  if (!control) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = control->Handle(message, wParam, lParam);
  if (message == WM_NCDESTROY) DetachControl(window);
  return result;
}

// Registers a control class whose windows keep their object in slot 0.
void RegisterControlClass(LPCWSTR name, WNDPROC procedure, UINT style = 0);

// Every control class of the layer, registered once.
void EnsureControlClasses();

}  // namespace quorix::controls
