// QuorixViewTasks: started by the hardware button assigned to it, opens the
// suite's main program on its Tasks view, and on a new task as well when the
// button is still held one timer period later.
#include <cstdio>

#include "platform/hardware_keys.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "platform/gdi.h"
#include "suite_program.h"

namespace {

constexpr WCHAR kWindowClass[] = u"QuorixLauncherWndClass";
constexpr WCHAR kOwnFileName[] = u"QuorixViewTasks.exe";
constexpr WCHAR kViewTasks[] = u"V_TASKS";
constexpr WCHAR kNewTask[] = u"N_TASK";
constexpr UINT_PTR kHoldTimer = 33;
constexpr UINT kHoldPeriodMs = 750;
constexpr WORD kAcceleratorTable = 106;
constexpr SHORT kHeldBit = static_cast<SHORT>(0x8000);

constexpr char kUsage[] =
    "usage: QuorixViewTasks\n"
    "Started by the hardware button assigned to it: opens the suite's main program\n"
    "(the registry value AppLocation of HKEY_LOCAL_MACHINE\\Software\\Halvern\\Quorix)\n"
    "on its Tasks view, and on a new task as well when the button is still held\n"
    "750 ms later. It takes no arguments.\n";

// Process-wide state: the main program's path and the button's key code.
WCHAR g_appLocation[quorix::launchers::kAppLocationUnits];
BYTE g_buttonKey;

LRESULT LauncherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      // The only answer that is not 0: this window layer asks whether creation
      // may go on, and 0 would refuse the window (the handheld never asks).
      return TRUE;
    case WM_CREATE:
      SetTimer(window, kHoldTimer, kHoldPeriodMs, nullptr);
      break;
    case WM_TIMER:
      if (wParam == kHoldTimer) {
        // Only the held bit: the pressed-since-last-asked bit outlives a short press.
        if ((GetAsyncKeyState(g_buttonKey) & kHeldBit) != 0 && g_appLocation[0] != 0)
          quorix::launchers::StartSuiteProgram(g_appLocation, kNewTask);
        KillTimer(window, kHoldTimer);
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  if (WideView(commandLine) == u"--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!quorix::launchers::ReadAppLocation(g_appLocation)) return 0;
  if (g_appLocation[0] != 0) quorix::launchers::StartSuiteProgram(g_appLocation, kViewTasks);

  g_buttonKey = static_cast<BYTE>(SHGetAppKeyAssoc(kOwnFileName) & 0xFF);
  if (g_buttonKey == 0) return 0;

  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = LauncherWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassW(&windowClass)) return 0;

  HWND window = CreateWindowExW(0, kWindowClass, u"", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 0;

  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAcceleratorTable));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!accelerators || !TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (accelerators) DestroyAcceleratorTable(accelerators);
  return 0;
}
