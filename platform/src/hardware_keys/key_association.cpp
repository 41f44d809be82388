// Which hardware button starts which program, from the buttons' records in the
// device registry (see platform/hardware_keys.h).
#include <array>
#include <cstdio>
#include <optional>

#include "hardware_keys/button_state_mirror.h"
#include "platform/device_paths.h"
#include "platform/hardware_keys.h"
#include "platform/registry.h"

namespace quorix {
namespace {

constexpr WCHAR kButtonsKey[] = u"Hardware\\Buttons";

// An open registry key, closed on every path.
class OpenKey {
 public:
  OpenKey(HKEY parent, LPCWSTR subKey) {
    if (RegOpenKeyExW(parent, subKey, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The text of a REG_SZ value, or nothing.
std::optional<WideString> ReadText(HKEY key, LPCWSTR name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  WideString text(size / sizeof(WCHAR) + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return {};
  text.resize(WideLength(text.c_str()));
  return text;
}

// A button's key name ("C1") as its virtual-key code; 0 when it is not one.
BYTE KeyCodeOf(WideStringView name) {
  if (name.size() != 2) return 0;
  unsigned value = 0;
  for (WCHAR unit : name) {
    value <<= 4;
    if (unit >= u'0' && unit <= u'9') value |= unit - u'0';
    else if (unit >= u'a' && unit <= u'f') value |= unit - u'a' + 10;
    else if (unit >= u'A' && unit <= u'F') value |= unit - u'A' + 10;
    else return 0;
  }
  return static_cast<BYTE>(value);
}

WideStringView FileNameOf(WideStringView path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == WideStringView::npos ? path : path.substr(slash + 1);
}

// The program names the same file as the button's record: a full path must
// match as a whole, a bare file name matches the record's file name.
bool NamesProgram(WideStringView recorded, WideStringView asked) {
  if (asked.find_first_of(u"\\/") != WideStringView::npos) return DeviceNamesEqual(recorded, asked);
  return DeviceNamesEqual(FileNameOf(recorded), asked);
}

}  // namespace

WideString HardwareButtonKeyPath(BYTE virtualKey) {
  char digits[3];
  std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned>(virtualKey));
  return WideString(kButtonsKey) + u"\\" + Utf8ToWide(digits);
}

bool IsHardwareButtonRecordedDown(BYTE virtualKey) {
  const WideString path = HardwareButtonKeyPath(virtualKey);
  OpenKey key(HKEY_LOCAL_MACHINE, path.c_str());
  if (!key.get()) return false;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  return RegQueryValueExW(key.get(), u"Down", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && value != 0;
}

}  // namespace quorix

BYTE SHGetAppKeyAssoc(LPCWSTR program) {
  const WideStringView asked = WideView(program);
  if (asked.empty()) return 0;
  quorix::OpenKey buttons(HKEY_LOCAL_MACHINE, quorix::kButtonsKey);
  if (!buttons.get()) return 0;
  for (DWORD index = 0;; ++index) {
    std::array<WCHAR, 64> name{};
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(buttons.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return 0;
    const BYTE code = quorix::KeyCodeOf(WideStringView(name.data(), length));
    if (code == 0) continue;
    quorix::OpenKey button(buttons.get(), name.data());
    if (!button.get()) continue;
    const auto recorded = quorix::ReadText(button.get(), u"Program");
    if (recorded && quorix::NamesProgram(*recorded, asked)) {
      quorix::hardware_keys::FollowRecordedButtonState(code);
      return code;
    }
  }
}
