// The dialog class's window procedure (DefDlgProcW): hands each message to the
// dialog procedure first, returns DWL_MSGRESULT for what it handled (or its
// answer itself for the messages whose answer is a value), and otherwise
// gives the dialog's default behaviour.
#include <mutex>

#include "dialogs/dialog_state.h"

namespace quorix::dialogs {
namespace {

// Messages whose answer is the dialog procedure's own return value.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return true;
    default:
      return false;
  }
}

void RestoreFocus(HWND dialog) {
  // A focus the procedure already put on one of the controls stays there.
  if (HWND focus = GetFocus(); focus && IsChild(dialog, focus)) return;
  DialogState* state = StateOf(dialog);
  HWND target = state && IsWindow(state->lastFocus) && IsChild(dialog, state->lastFocus) ? state->lastFocus : nullptr;
  if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target) FocusControl(target);
}

void RememberFocus(HWND dialog) {
  HWND focus = GetFocus();
  if (DialogState* state = StateOf(dialog); state && focus && IsChild(dialog, focus)) state->lastFocus = focus;
}

// A cancel that the procedure did not handle, in a dialog that has the done
// button and no cancel button of its own, presses the done button: it is the
// dialog's only way out, so Escape and a close request leave it as the done
// button does.
void PressDoneForUnhandledCancel(HWND dialog, WORD command) {
  if (command != IDCANCEL || GetDlgItem(dialog, IDCANCEL)) return;
  DialogState* state = StateOf(dialog);
  if (!state || !state->hasDoneButton || state->ended) return;
  SendMessageW(dialog, WM_COMMAND, MAKELONG(IDOK, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

LRESULT DefaultHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_COMMAND:
      PressDoneForUnhandledCancel(dialog, LOWORD(wParam));
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) RememberFocus(dialog);
      else RestoreFocus(dialog);
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                    : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
      if (target) FocusControl(target);
      return 0;
    }
    case DM_GETDEFID: {
      DialogState* state = StateOf(dialog);
      return state ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state->defaultId), DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID:
      if (DialogState* state = StateOf(dialog)) state->defaultId = static_cast<int>(wParam);
      return TRUE;
    case WM_SETFONT:
      if (DialogState* state = StateOf(dialog)) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: {
      DialogState* state = StateOf(dialog);
      return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    }
    case WM_GETDLGCODE:
      return 0;
    case WM_NCDESTROY:
      RemoveState(dialog);
      return DefWindowProcW(dialog, message, wParam, lParam);
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

void EnsureDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW description{};
    description.style = CS_GLOBALCLASS;
    description.lpfnWndProc = &DefDlgProcW;
    description.cbWndExtra = DLGWINDOWEXTRA;
    description.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    description.lpszClassName = WC_DIALOG;
    RegisterClassW(&description);
  });
}

}  // namespace quorix::dialogs

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongW(dialog, DWL_DLGPROC));
  if (procedure && message != WM_NCDESTROY) {
    // A procedure that handles a message without setting the result answers 0,
    // never what an earlier message left in the slot.
    SetWindowLongW(dialog, DWL_MSGRESULT, 0);
    INT_PTR answer = procedure(dialog, message, wParam, lParam);
    if (answer) {
      if (quorix::dialogs::AnswersDirectly(message)) return answer;
      return IsWindow(dialog) ? GetWindowLongW(dialog, DWL_MSGRESULT) : 0;
    }
  } else if (procedure) {
    procedure(dialog, message, wParam, lParam);
  }
  return quorix::dialogs::DefaultHandling(dialog, message, wParam, lParam);
}
