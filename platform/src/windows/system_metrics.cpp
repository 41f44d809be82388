// System metrics of the device screen, scaled to its resolution, and the
// window area's answers to SystemParametersInfoW.
#include <cstring>

#include "kernel/system_parameters.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/windows.h"

int GetSystemMetrics(int index) {
  using quorix::ScaleToScreen;
  const quorix::ScreenMetrics& screen = quorix::DeviceScreenMetrics();
  RECT work = quorix::WorkArea();
  switch (index) {
    case SM_CXSCREEN: return screen.width;
    case SM_CYSCREEN: return screen.height;
    case SM_CXVSCROLL: return ScaleToScreen(13);
    case SM_CYHSCROLL: return ScaleToScreen(13);
    case SM_CYVSCROLL: return ScaleToScreen(13);
    case SM_CXHSCROLL: return ScaleToScreen(13);
    case SM_CYVTHUMB: return ScaleToScreen(13);
    case SM_CXHTHUMB: return ScaleToScreen(13);
    case SM_CYCAPTION: return ScaleToScreen(26);
    case SM_CYMENU: return ScaleToScreen(26);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return ScaleToScreen(3);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return ScaleToScreen(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return ScaleToScreen(16);
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return ScaleToScreen(8);
    default: return 0;
  }
}

namespace quorix::windows {

namespace {

// The screen below the navigation bar, less the input panel while it is up.
RECT WorkAreaBesideThePanel() {
  RECT work = WorkArea();
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  if (SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON)) work.bottom = sip.rcSipRect.top;
  return work;
}

}  // namespace

// The actions of SystemParametersInfoW that belong to the screen and windows.
bool AnswerSystemParameters(UINT action, UINT, LPVOID data, UINT, BOOL* result) {
  if (action != SPI_GETWORKAREA) return false;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    *result = FALSE;
    return true;
  }
  RECT work = WorkAreaBesideThePanel();
  std::memcpy(data, &work, sizeof(work));
  *result = TRUE;
  return true;
}

}  // namespace quorix::windows
