// The device screen: its size and resolution, the navigation bar on top and the
// work area below it. The resolution is a device setting:
//   - the environment variable QUORIX_SCREEN: "240x320" or "96" (96 dpi),
//     "480x640" or "192" (192 dpi);
//   - otherwise the registry value HKEY_LOCAL_MACHINE\System\Quorix\Screen "Dpi"
//     (REG_DWORD 96 or 192);
//   - otherwise 240 x 320 at 96 dpi.
// Lengths designed for 96 dpi are scaled as (n x dpi + 48) / 96.
#pragma once

#include "platform/types.h"

namespace quorix {

struct ScreenMetrics {
  int width;
  int height;
  int dpi;
};

// Read once per process (see ReloadScreenSettingForTesting).
const ScreenMetrics& DeviceScreenMetrics();
inline int ScreenDpi() { return DeviceScreenMetrics().dpi; }

// n logical pixels (designed for 96 dpi) at the device's resolution.
int ScaleToScreen(int logicalPixels);

// The navigation bar across the top of the screen, in screen coordinates.
RECT NavigationBarRect();
// The screen below the navigation bar: where a top-level window with default
// position and size goes.
RECT WorkArea();

// Reads the setting again. Only for tests, and only while no window exists.
void ReloadScreenSettingForTesting();

}  // namespace quorix
