// Full-screen windows and dialogs: sizing a dialog to the screen the shell
// leaves free, giving it its done button, and keeping a window's bottom on the
// input panel (or the menu bar) when the panel moves.
#include "platform/screen.h"
#include "platform/shell.h"
#include "shell/done_button.h"
#include "shell/shell_geometry.h"

namespace {

bool PanelUp() {
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  return SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON);
}

// wParam (WPARAM)-1 is how programs ask for the panel to be looked at again
// without a particular setting behind it.
bool IsPanelChange(WPARAM wParam) {
  return wParam == SPI_SETSIPINFO || wParam == SPI_SETCURRENTIM || wParam == static_cast<WPARAM>(-1);
}

}  // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwFlags & SHIDIF_SIPDOWN) SipShowIM(SIPF_OFF);
  if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
    RECT area = (info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR) ? quorix::WorkArea()
                                                              : quorix::shell::VisibleDesktop(false);
    if ((info->dwFlags & SHIDIF_SIZEDLG) && PanelUp()) area.bottom = quorix::shell::InputPanelRect().top;
    MoveWindow(info->hDlg, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
  if ((info->dwFlags & SHIDIF_DONEBUTTON) && !quorix::shell::AddDoneButton(info->hDlg)) return FALSE;
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!IsPanelChange(wParam)) return TRUE;
  bool up = PanelUp();
  if (info) info->fSipUp = up ? 1 : 0;
  RECT rect{};
  GetWindowRect(window, &rect);
  int bottom = quorix::shell::VisibleDesktop(up).bottom;
  if (bottom > rect.top && bottom != rect.bottom)
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, bottom - rect.top, TRUE);
  return TRUE;
}
