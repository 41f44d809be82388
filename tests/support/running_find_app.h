// The find tool running once in a test program, as on the device: on the
// headless screen, over a device folder of its own. A suite makes the device,
// puts on it what its tests need, starts the program, and stops it at its end;
// every test leaves the dialog idle. Beside it, the steps a test that runs the
// program by itself shares: start, a tap, a caption, the wait for a find, close.
#pragma once

#include <optional>

#include "find/shell/find_app.h"
#include "find/ui/find_dialog.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace quorix::testing {

// Starts the program on the headless screen; false when it stopped early.
inline bool StartFindAppOnHeadlessScreen() {
  UseHeadlessDisplay();
  const bool started = StartFindApp(GetModuleHandleW(nullptr), u"", SW_SHOW);
  PumpMessagesUntilIdle();
  return started;
}

// Closes the program's main window and runs its message loop out.
inline void CloseFindApp() {
  if (HWND main = FindWindowW(u"Quorix Find App", nullptr)) SendMessageW(main, WM_CLOSE, 0, 0);
  RunFindMessageLoop();
}

// A person's tap on the middle of a control, and what it does.
inline void TapCentreOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  SyntheticTap(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  PumpMessagesUntilIdle();
}

inline WideString WindowText(HWND control) {
  WCHAR text[64] = {};
  GetWindowTextW(control, text, 64);
  return WideString(text);
}

// Runs the messages until the control's caption reads caption (a find that
// ends shows the Find button's idle caption again), or until guardMs have
// passed, which only guards against an engine that never answers; true when
// the caption came.
inline bool PumpUntilCaption(HWND control, const WideString& caption, DWORD guardMs) {
  const DWORD start = GetTickCount();
  while (WindowText(control) != caption && GetTickCount() - start < guardMs) {
    PumpMessagesUntilIdle();
    Sleep(5);
  }
  return WindowText(control) == caption;
}

// A person's find in the find dialog: the text in the search field, a press
// of Find, then the messages run until the find has ended (the search field
// takes input again). Blocks on the queue in between, so a find that never
// ends is caught by the test's time limit.
inline void FindInDialog(HWND dialog, LPCWSTR text) {
  SetWindowTextW(GetDlgItem(dialog, IDC_FIND_TEXT), text);
  SendMessageW(dialog, WM_COMMAND, MAKELONG(IDC_FIND_BUTTON, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_FIND_BUTTON)));
  PumpMessagesUntilIdle();
  MSG message{};
  while (!IsWindowEnabled(GetDlgItem(dialog, IDC_FIND_TEXT)) && GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PumpMessagesUntilIdle();
}

class RunningFindApp {
 public:
  // Makes the device folder the program is to run on.
  static TempDevice& MakeDevice() { return device_.emplace(); }
  static TempDevice& Device() { return *device_; }

  // Starts the program on the headless screen; false when it stopped early.
  static bool Start() { return started_ = StartFindAppOnHeadlessScreen(); }
  static bool Started() { return started_; }

  // Closes the program's window, runs its message loop out, cleans up and
  // removes the device folder.
  static void Stop() {
    if (started_) CloseFindApp();
    EndFindApp();
    started_ = false;
    device_.reset();
  }

 private:
  static inline std::optional<TempDevice> device_;
  static inline bool started_ = false;
};

}  // namespace quorix::testing
