// The device screen's size and resolution from the device setting (see screen.h).
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/registry.h"
#include "platform/screen.h"

namespace quorix {
namespace {

// Settles the device's screen size and dpi on the first request and derives pixel rectangles from
// them. The environment variable is asked first, then the registry, and 240x320 stands when
// neither gives a value it knows. The result is cached under a mutex until the reload call clears
// the flag, while the bar and work area rectangles are worked out anew on each call.
constexpr ScreenMetrics kLowResolution{240, 320, 96};
constexpr ScreenMetrics kHighResolution{480, 640, 192};
constexpr int kNavigationBarHeight = 26;

bool FromEnvironment(ScreenMetrics* metrics) {
  const char* value = std::getenv("QUORIX_SCREEN");
  if (!value) return false;
  std::string_view text(value);
  if (text == "240x320" || text == "96") {
    *metrics = kLowResolution;
    return true;
  }
  if (text == "480x640" || text == "192") {
    *metrics = kHighResolution;
    return true;
  }
  return false;
}

bool FromRegistry(ScreenMetrics* metrics) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\Quorix\\Screen", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD dpi = 0;
  DWORD type = 0;
  DWORD size = sizeof(dpi);
  LONG result = RegQueryValueExW(key, u"Dpi", nullptr, &type, reinterpret_cast<BYTE*>(&dpi), &size);
  RegCloseKey(key);
  // A short value of another type would also fit into dpi, so success alone does not prove that it
  // holds a number.
  if (result != ERROR_SUCCESS || type != REG_DWORD) return false;
  if (dpi == 96) *metrics = kLowResolution;
  else if (dpi == 192) *metrics = kHighResolution;
  else return false;
  return true;
}

ScreenMetrics ReadSetting() {
  ScreenMetrics metrics = kLowResolution;
  // A variable with an unknown value falls through to the registry too. FromRegistry leaves
  // metrics untouched when it fails, so its result can be ignored.
  if (!FromEnvironment(&metrics)) FromRegistry(&metrics);
  return metrics;
}

std::mutex& SettingMutex() {
  static std::mutex mutex;
  return mutex;
}
bool loaded = false;
ScreenMetrics current = kLowResolution;

}  // namespace

const ScreenMetrics& DeviceScreenMetrics() {
  std::lock_guard lock(SettingMutex());
  if (!loaded) {
    current = ReadSetting();
    loaded = true;
  }
  return current;
}

// Adding 48, half of 96, rounds non-negative input to the nearest pixel: at 120 dpi, 6 gives (720
// + 48) / 96 = 8, where plain division gives 7.
int ScaleToScreen(int logicalPixels) { return (logicalPixels * ScreenDpi() + 48) / 96; }

RECT NavigationBarRect() {
  const ScreenMetrics& screen = DeviceScreenMetrics();
  return RECT{0, 0, screen.width, ScaleToScreen(kNavigationBarHeight)};
}

RECT WorkArea() {
  const ScreenMetrics& screen = DeviceScreenMetrics();
  return RECT{0, NavigationBarRect().bottom, screen.width, screen.height};
}

void ReloadScreenSettingForTesting() {
  std::lock_guard lock(SettingMutex());
  loaded = false;
}

}  // namespace quorix
