// The input panel's state, kept for the whole process: its information record,
// raising and lowering it (the drawn panel comes and goes with it), and the
// notice every top-level window gets when it moves so that windows following
// it can resize.
#include <atomic>
#include <mutex>

#include "platform/shell.h"
#include "shell/input_panel_window.h"
#include "shell/shell_geometry.h"

namespace {

std::atomic<bool> panelUp{false};

std::mutex panelWindowMutex;
HWND panelWindow = nullptr;

bool ValidRecordSize(DWORD size) { return size == kSipInfoPlatformSize || size == sizeof(SIPINFO); }

void ShowPanelWindow(bool up) {
  std::lock_guard lock(panelWindowMutex);
  if (up && !IsWindow(panelWindow)) panelWindow = quorix::shell::OpenInputPanelWindow();
  if (!up && panelWindow) {
    quorix::shell::CloseInputPanelWindow(panelWindow);
    panelWindow = nullptr;
  }
}

// Only a real change is announced, so windows do not resize for nothing.
BOOL SetPanel(bool up) {
  if (panelUp.exchange(up) == up) return TRUE;
  ShowPanelWindow(up);
  SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
  return TRUE;
}

}  // namespace

BOOL SipGetInfo(SIPINFO* info) {
  if (!info || !ValidRecordSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool up = panelUp.load();
  info->fdwFlags = SIPF_DOCKED | (up ? SIPF_ON : SIPF_OFF);
  info->rcVisibleDesktop = quorix::shell::VisibleDesktop(up);
  info->rcSipRect = quorix::shell::InputPanelRect();
  return TRUE;
}

BOOL SipShowIM(DWORD flags) {
  quorix::EnsureWindowSystem();
  return SetPanel((flags & SIPF_ON) != 0);
}

BOOL SHSipPreference(HWND window, SIPSTATE state) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  switch (state) {
    case SIP_UP:
      return SetPanel(true);
    case SIP_DOWN:
    case SIP_FORCEDOWN:
      return SetPanel(false);
    case SIP_UNCHANGED:
    case SIP_INPUTDIALOG:
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
