// The other process of the cross-process window tests: shows two top-level
// windows of class "PeerClass" ("Peer A" and "Peer B") on the headless screen,
// prints "ready", and answers: WM_USER + 1 is written to the log file given as
// argument, WM_USER + 2 returns wParam + lParam, WM_USER + 3 returns 1 when the
// window is the active one; WM_CLOSE ends the program.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/windows.h"

namespace {

std::string logPath;

LRESULT PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER + 1: {
      std::ofstream log(logPath, std::ios::app);
      log << "post " << wParam << " " << lParam << "\n";
      return 0;
    }
    case WM_USER + 2:
      return static_cast<LRESULT>(wParam) + lParam;
    case WM_USER + 3:
      return GetActiveWindow() == window ? 1 : 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  logPath = argv[1];
  quorix::UseHeadlessDisplay();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &PeerProc;
  windowClass.lpszClassName = u"PeerClass";
  RegisterClassW(&windowClass);
  for (const char16_t* title : {u"Peer A", u"Peer B"})
    CreateWindowExW(0, u"PeerClass", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    nullptr, nullptr, nullptr, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
