// quorix-find-snapshot: runs the find tool on the headless screen, types a
// search text, presses Find, waits until the search has ended and writes the
// screen to a PNG file. For a demo without a display and for looking at the
// find tool's screen from a script.
//
//   quorix-find-snapshot FILE.png [TEXT]
#include <string>

#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"

namespace {

// Pumps until the Find/Stop button shows its idle caption again; the bound
// only guards against an engine that never answers.
void PumpUntilIdle(HWND dialog, LPCWSTR idleCaption) {
  const DWORD start = GetTickCount();
  WCHAR caption[64] = {};
  do {
    quorix::PumpMessagesUntilIdle();
    GetWindowTextW(GetDlgItem(dialog, IDC_FIND_BUTTON), caption, 64);
    if (WideView(caption) == WideView(idleCaption)) return;
    Sleep(10);
  } while (GetTickCount() - start < 30000);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  WideStringView arguments = WideView(commandLine);
  const auto space = arguments.find(u' ');
  const std::string file = WideToUtf8(arguments.substr(0, space));
  const WideString text(space == WideStringView::npos ? WideStringView() : arguments.substr(space + 1));
  if (file.empty()) return 2;

  quorix::UseHeadlessDisplay();
  if (!StartFindApp(instance, u"", showCommand)) {
    EndFindApp();
    return 1;
  }
  quorix::PumpMessagesUntilIdle();
  HWND dialog = MainFindDialog();
  if (dialog && !text.empty()) {
    WCHAR idle[64] = {};
    GetWindowTextW(GetDlgItem(dialog, IDC_FIND_BUTTON), idle, 64);
    SetFocus(GetDlgItem(dialog, IDC_FIND_TEXT));
    quorix::SyntheticCharacters(text);
    quorix::PumpMessagesUntilIdle();
    SendMessageW(dialog, WM_COMMAND, MAKELONG(IDC_FIND_BUTTON, 0), 0);
    PumpUntilIdle(dialog, idle);
  }
  const bool saved = quorix::SaveScreenSnapshot(file);
  if (HWND window = FindWindowW(u"Quorix Find App", nullptr)) DestroyWindow(window);
  quorix::PumpMessagesUntilIdle();
  EndFindApp();
  return saved ? 0 : 1;
}
