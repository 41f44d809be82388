// The single-instance test (see single_instance.h).
#include "find/shell/single_instance.h"

#include "platform/kernel.h"
#include "platform/windows.h"

void BringWindowForward(HWND window) {
  SetFocus(window);
  BringWindowToTop(window);
  // The lowest bit asks that the windows it owns come forward with it.
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1));
  SetFocus(window);
}

InstanceCheck CheckSingleInstance() {
  InstanceCheck check;
  check.mutex = CreateMutexW(nullptr, TRUE, FindAppMutexName);
  if (check.mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // Without the window the other copy is still starting or already ending:
    // this copy then starts as usual.
    if (HWND other = FindWindowW(FindAppWindowClass, nullptr)) {
      BringWindowForward(other);
      check.broughtOtherCopy = true;
    }
  }
  return check;
}
