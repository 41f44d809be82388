// The find tool running once in a test program, as on the device: on the
// headless screen, over a device folder of its own. A suite makes the device,
// puts on it what its tests need, starts the program, and stops it at its end;
// every test leaves the dialog idle.
#pragma once

#include <optional>

#include "find/shell/find_app.h"
#include "platform/display.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace quorix::testing {

class RunningFindApp {
 public:
  // Makes the device folder the program is to run on.
  static TempDevice& MakeDevice() { return device_.emplace(); }
  static TempDevice& Device() { return *device_; }

  // Starts the program on the headless screen; false when it stopped early.
  static bool Start() {
    UseHeadlessDisplay();
    started_ = StartFindApp(GetModuleHandleW(nullptr), u"", SW_SHOW);
    PumpMessagesUntilIdle();
    return started_;
  }
  static bool Started() { return started_; }

  // Closes the program's window, runs its message loop out, cleans up and
  // removes the device folder.
  static void Stop() {
    if (started_) {
      SendMessageW(FindWindowW(u"Quorix Find App", nullptr), WM_CLOSE, 0, 0);
      RunFindMessageLoop();
    }
    EndFindApp();
    started_ = false;
    device_.reset();
  }

 private:
  static inline std::optional<TempDevice> device_;
  static inline bool started_ = false;
};

}  // namespace quorix::testing
