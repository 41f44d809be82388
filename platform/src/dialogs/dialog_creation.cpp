// Making dialogs from templates, modeless and modal, and ending them.
#include <algorithm>

#include "controls/control.h"
#include "dialogs/dialog_state.h"
#include "platform/errors.h"
#include "platform/screen.h"

namespace quorix::dialogs {
namespace {

// Builds a dialog and its controls from a template and, for a modal one, runs a message loop until
// the dialog ends. The entry points at the bottom find the template and lead to
// CreateFromTemplate, directly for modeless dialogs and through RunModal for modal ones. A
// DialogState per window carries the font, the base units and the result between them. EndDialog
// only marks that state and hides the window; RunModal's loop sees the mark, reads the result and
// destroys the window. Handlers may destroy the dialog at any message, so window and state are
// checked again after messages have run.
HFONT MakeTemplateFont(const QuorixDialogResource& dialogTemplate, OwnedFont& owned) {
  if (!dialogTemplate.fontFace || dialogTemplate.pointSize == 0)
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW description{};
  // Points to pixels, rounded to the nearest by the 36: 8 points at 96 dpi give (768 + 36) / 72 =
  // 11. The negative sign asks for the character height, without internal leading.
  description.lfHeight = -((dialogTemplate.pointSize * ScreenDpi() + 36) / 72);
  description.lfWeight = FW_NORMAL;
  WideStringView face = WideView(dialogTemplate.fontFace);
  // Cutting a long name one short of the array keeps the zeroed last element as its terminator.
  std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.data(), length, description.lfFaceName);
  owned.Reset(CreateFontIndirectW(&description));
  return owned.Get() ? owned.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Where a top-level dialog goes: template units are relative to the owner's
// client area; DS_CENTER centres it in the work area.
RECT PlaceTopLevel(const QuorixDialogResource& dialogTemplate, RECT rect, HWND owner) {
  if (dialogTemplate.style & DS_CENTER) {
    RECT work = WorkArea();
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int left = work.left + (work.right - work.left - width) / 2;
    int top = work.top + (work.bottom - work.top - height) / 2;
    return RECT{left, top, left + width, top + height};
  }
  if (owner && !(dialogTemplate.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

// Creates the controls in template order, which also becomes their Tab order. The first failure
// stops the loop; the controls made so far go when the caller destroys the dialog.
bool CreateControls(HWND dialog, HINSTANCE instance, const QuorixDialogResource& dialogTemplate, const DialogState& state) {
  for (unsigned index = 0; index < dialogTemplate.controlCount; ++index) {
    const QuorixDialogControl& control = dialogTemplate.controls[index];
    RECT rect = MapUnits(state.baseUnits, control.x, control.y, control.cx, control.cy);
    // WS_POPUP cannot be combined with the WS_CHILD forced here. For a child window the menu
    // argument carries the control's id, which is how GetDlgItem finds it later.
    HWND created = CreateWindowExW(control.exStyle | WS_EX_NOPARENTNOTIFY, control.className,
                                   control.text ? control.text : u"", (control.style | WS_CHILD) & ~WS_POPUP,
                                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(control.id)), instance, nullptr);
    if (!created) return false;
    SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  return true;
}

}  // namespace

// Asks for the focus again after setting it, since a control may pass it on. One that reports
// DLGC_HASSETSEL, such as an edit field, gets its whole text selected so that typing replaces it.
void FocusControl(HWND control) {
  SetFocus(control);
  HWND focus = GetFocus();
  if (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessageW(focus, EM_SETSEL, 0, -1);
}

HWND CreateFromTemplate(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner, DLGPROC procedure,
                        LPARAM parameter, bool modal) {
  if (!dialogTemplate) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  controls::EnsureControlClasses();
  EnsureDialogClass();
  // The font is made before the window exists and handed to its state once it does.
  OwnedFont pendingFont;
  HFONT font = MakeTemplateFont(*dialogTemplate, pendingFont);
  SIZE baseUnits = BaseUnitsOf(font);
  RECT rect = MapUnits(baseUnits, dialogTemplate->x, dialogTemplate->y, dialogTemplate->cx, dialogTemplate->cy);
  bool child = (dialogTemplate->style & WS_CHILD) != 0;
  if (!child) rect = PlaceTopLevel(*dialogTemplate, rect, owner);
  // Visibility is held back until the controls exist and WM_INITDIALOG has run, so the dialog does
  // not appear half built.
  DWORD style = dialogTemplate->style & ~WS_VISIBLE;
  HWND dialog = CreateWindowExW(dialogTemplate->exStyle | WS_EX_CONTROLPARENT, WC_DIALOG,
                                dialogTemplate->caption ? dialogTemplate->caption : u"", style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  DialogState& state = AddState(dialog);
  state.modal = modal;
  state.baseUnits = baseUnits;
  state.font = font;
  // The state takes over the font here, because the controls go on using it after pendingFont is
  // gone.
  state.ownedFont.Reset(pendingFont.Release());
  // Set before WM_SETFONT and WM_INITDIALOG are sent, so that the procedure is in place for both;
  // messages sent during CreateWindowExW came too early for it.
  SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (!CreateControls(dialog, instance, *dialogTemplate, state)) {
    DestroyWindow(dialog);
    return nullptr;
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A TRUE answer asks for the default focus; FALSE means that the procedure has placed the focus
  // itself. The handler may also have destroyed the control or the whole dialog, hence the
  // IsWindow checks here and below.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter) && first && IsWindow(first))
    FocusControl(first);
  if (IsWindow(dialog) && (dialogTemplate->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
  return IsWindow(dialog) ? dialog : nullptr;
}

namespace {

// A window's top-level window (the window itself when it is one).
HWND TopLevelOf(HWND window) {
  while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
  // Null stays null, so a dialog without an owner has nothing to disable.
  return window;
}

// What a modal dialog's loop does with one message. A close request for a
// window the dialog holds disabled (its owner, or an owner further up) is kept
// and closes the dialog first, as its cancel would.
void HandleModalMessage(HWND dialog, MSG& msg, HWND& closeRequested) {
  if (msg.message == WM_CLOSE && msg.hwnd != dialog && !IsChild(dialog, msg.hwnd) && !IsWindowEnabled(msg.hwnd)) {
    // Only remembered here: RunModal posts it again once the dialog is gone.
    closeRequested = msg.hwnd;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return;
  }
  // Gives the dialog its keyboard handling, such as Tab and Enter, before ordinary dispatch.
  if (!IsDialogMessageW(dialog, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

// Returns the result given to EndDialog, or -1 when the dialog could not be made or its state was
// gone before the result could be read.
INT_PTR RunModal(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner, DLGPROC procedure,
                 LPARAM parameter) {
  HWND ownerTop = TopLevelOf(owner);
  // The control that had the focus gets it back when the dialog ends, so that
  // the keyboard goes on where it was (a list keeps its selected row).
  HWND previousFocus = GetFocus();
  // EnableWindow returns zero when the window was enabled before, so this is true only if this
  // call did the disabling. An owner that was already disabled, say by an outer dialog, is left
  // that way at the end.
  bool disabledOwner = ownerTop && IsWindowEnabled(ownerTop) && !EnableWindow(ownerTop, FALSE);
  HWND dialog = CreateFromTemplate(instance, dialogTemplate, ownerTop, procedure, parameter, true);
  INT_PTR result = -1;
  HWND closeRequested = nullptr;
  if (dialog) {
    DialogState* state = StateOf(dialog);
    // WM_INITDIALOG may already have called EndDialog; the loop is then skipped and the result is
    // still picked up below.
    if (state && !state->ended) {
      ShowWindow(dialog, SW_SHOW);
      MSG msg;
      // The state is looked up anew on every turn, as the message just handled may have destroyed
      // the dialog and its state with it.
      while ((state = StateOf(dialog)) && !state->ended) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
          PostQuitMessage(static_cast<int>(msg.wParam));  // the caller's loop ends too
          break;
        }
        if (got < 0) break;
        HandleModalMessage(dialog, msg, closeRequested);
      }
    }
    // Has to be read before DestroyWindow below, while the state still exists.
    if ((state = StateOf(dialog))) result = state->result;
  }
  // The owner comes back before the dialog goes, so that it is activated again.
  if (disabledOwner) EnableWindow(ownerTop, TRUE);
  if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
  if (disabledOwner && IsWindow(ownerTop)) SetActiveWindow(ownerTop);
  // The focus goes back only to a window that can still take it and lies in the active top-level
  // window, so that it is not pulled away from another one.
  if (previousFocus && IsWindow(previousFocus) && IsWindowVisible(previousFocus) && IsWindowEnabled(previousFocus) &&
      TopLevelOf(previousFocus) == GetActiveWindow())
    SetFocus(previousFocus);
  if (closeRequested && IsWindow(closeRequested)) PostMessageW(closeRequested, WM_CLOSE, 0, 0);
  return result;
}

}  // namespace quorix::dialogs

HWND CreateDialogIndirectParamW(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM parameter) {
  return quorix::dialogs::CreateFromTemplate(instance, dialogTemplate, owner, procedure, parameter, false);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter) {
  // Templates are found by number only; a name given as a string counts as not found.
  if (!IS_INTRESOURCE(templateName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const QuorixDialogResource* found =
      quorix::FindDialogResource(instance, static_cast<WORD>(reinterpret_cast<UINT_PTR>(templateName)));
  return CreateDialogIndirectParamW(instance, found, owner, procedure, parameter);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM parameter) {
  if (!dialogTemplate) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return quorix::dialogs::RunModal(instance, dialogTemplate, owner, procedure, parameter);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter) {
  // A string name becomes a null template, which the call below turns into the error code and -1.
  const QuorixDialogResource* found =
      IS_INTRESOURCE(templateName)
          ? quorix::FindDialogResource(instance, static_cast<WORD>(reinterpret_cast<UINT_PTR>(templateName)))
          : nullptr;
  return DialogBoxIndirectParamW(instance, found, owner, procedure, parameter);
}

// May be called from any handler of the dialog, WM_INITDIALOG included, because the window
// outlives the call. A modal dialog is destroyed by RunModal; a modeless one is only hidden here
// and still has to be destroyed by its owner.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  quorix::dialogs::DialogState* state = quorix::dialogs::StateOf(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = result;
  ShowWindow(dialog, SW_HIDE);
  // Wakes a modal loop that waits for its next message.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}
