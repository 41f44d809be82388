// Quorix: a stand-in for the suite's main program, for tests and the demo
// device. Every start appends its command line to the start log in the device
// folder; the first instance then keeps a "Quorix App" window (the one the
// launchers look for) until it is closed or its time is up, and a later
// instance ends at once, as the real program hands a second start over.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"
#include "platform/windows.h"
#include "start_log.h"

namespace {

constexpr WCHAR kWindowClass[] = u"Quorix App";
constexpr UINT_PTR kLingerTimer = 1;
// How long the first instance stays when nobody closes it.
constexpr UINT kDefaultLingerMs = 60000;

constexpr char kUsage[] =
    "usage: Quorix [COMMAND LINE]\n"
    "A stand-in for the suite's main program, for tests and the demo device: each\n"
    "start appends its command line to quorix-app.log in the device folder\n"
    "($QUORIX_DEVICE); the first one then keeps a \"Quorix App\" window for 60 s\n"
    "($QUORIX_MAINSTUB_LINGER_MS milliseconds; 0 ends at once) or until it is closed.\n";

// QUORIX_MAINSTUB_LINGER_MS overrides the stay (0: log the start and end).
UINT LingerMilliseconds() {
  const char* text = std::getenv("QUORIX_MAINSTUB_LINGER_MS");
  if (!text || !*text) return kDefaultLingerMs;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == 0 && value <= 0x7FFFFFFFul ? static_cast<UINT>(value) : kDefaultLingerMs;
}

LRESULT MainStubWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kLingerTimer) DestroyWindow(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  if (WideView(commandLine) == u"--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!quorix::mainstub::AppendStart(WideView(commandLine))) return 1;
  if (FindWindowW(kWindowClass, nullptr)) return 0;
  const UINT linger = LingerMilliseconds();
  if (linger == 0) return 0;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = MainStubWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(0, kWindowClass, u"Quorix", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetTimer(window, kLingerTimer, linger, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
