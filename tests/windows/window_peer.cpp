// The other process of the cross-process window tests: shows two top-level
// windows of class "PeerClass" ("Peer A" and "Peer B") on the headless screen,
// prints "ready", and answers. Every private message that reaches a window is
// written to the log file given as argument ("<title> user+<n> <wParam> <lParam>").
// WM_USER + 2 returns wParam + lParam, WM_USER + 3 returns 1 when the window is
// the active one; WM_CLOSE ends the program.
//
// What other processes may deliver: WM_USER + 1 to Peer A only (numbers),
// WM_USER + 2 to both (numbers), WM_USER + 3 to both (both parameters 0).
// WM_USER + 4 is handled but accepted by neither window.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/windows.h"

namespace {

std::string logPath;

void Log(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  char16_t title[16] = {};
  GetWindowTextW(window, title, 16);
  std::ofstream log(logPath, std::ios::app);
  log << (title[5] == u'A' ? "A" : "B") << " user+" << (message - WM_USER) << " " << wParam << " " << lParam << "\n";
}

LRESULT PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER && message <= 0xBFFF) Log(window, message, wParam, lParam);
  switch (message) {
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
  using quorix::CrossProcessParameter;
  for (const char16_t* title : {u"Peer A", u"Peer B"}) {
    HWND window = CreateWindowExW(0, u"PeerClass", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (title[5] == u'A')
      quorix::AcceptFromOtherProcesses(window, WM_USER + 1, CrossProcessParameter::Number, CrossProcessParameter::Number);
    quorix::AcceptFromOtherProcesses(window, WM_USER + 2, CrossProcessParameter::Number, CrossProcessParameter::Number);
    quorix::AcceptFromOtherProcesses(window, WM_USER + 3, CrossProcessParameter::Zero, CrossProcessParameter::Zero);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
