// AppRegistry (see app_registry.h): opening the find tool's key and its
// sections, and reading and writing its values.
#include "find/settings/app_registry.h"

#include <vector>

#include "platform/registry.h"

namespace {

RegistryKey OpenKey(HKEY parent, LPCWSTR name) {
  HKEY key = nullptr;
  return RegistryKey(RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ? key : nullptr);
}

// RegCreateKeyExW opens a key that already exists, so callers need no separate existence test;
// disposition is required by the call but not looked at.
RegistryKey CreateKey(HKEY parent, LPCWSTR name) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  const LONG made =
      RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  return RegistryKey(made == ERROR_SUCCESS ? key : nullptr);
}

// A constant, not a WideString: the options are loaded during static
// initialisation, when another file's objects may not be built yet.
constexpr LPCWSTR SoftwareKey = u"software";

}  // namespace

// Walks down one level at a time, from "software" to the company key to the product key, each
// opened through its parent's handle. The parents close on return, while the product key's own
// handle stays valid.
RegistryKey AppRegistry::OpenProductKey() const {
  // "software" itself may be missing on a fresh device.
  if (!OpenKey(HKEY_LOCAL_MACHINE, SoftwareKey) && !CreateKey(HKEY_LOCAL_MACHINE, SoftwareKey)) return {};
  // The handles made in the test above were temporaries and are already closed, so the key is
  // opened again to be kept.
  RegistryKey software = OpenKey(HKEY_LOCAL_MACHINE, SoftwareKey);
  if (!software) return {};
  RegistryKey company = CreateKey(software.Get(), company_.c_str());
  if (!company) return {};
  return CreateKey(company.Get(), product_.c_str());
}

RegistryKey AppRegistry::OpenSection(WideStringView section) const {
  RegistryKey product = OpenProductKey();
  // One return serves two cases: an empty section name hands back the open product key, and a
  // failed open hands back the empty key.
  if (section.empty() || !product) return product;
  return CreateKey(product.Get(), WideString(section).c_str());
}

// Starts from the product key, because OpenSection would create a missing section just to have it
// deleted.
bool AppRegistry::DeleteSection(WideStringView section) const {
  RegistryKey product = OpenProductKey();
  return product && RegDeleteKeyW(product.Get(), WideString(section).c_str()) == ERROR_SUCCESS;
}

// Even a read goes through OpenSection and so creates a missing section.
DWORD AppRegistry::ReadDword(WideStringView section, WideStringView name, DWORD defaultValue) const {
  RegistryKey key = OpenSection(section);
  if (!key) return defaultValue;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  const LONG read =
      RegQueryValueExW(key.Get(), WideString(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // Type and size are both checked, so a text value or a four-byte binary value under this name
  // gives the default.
  return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : defaultValue;
}

WideString AppRegistry::ReadString(WideStringView section, WideStringView name, WideStringView defaultValue) const {
  RegistryKey key = OpenSection(section);
  if (!key) return WideString(defaultValue);
  const WideString valueName(name);
  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer this call only reports the type and the size in bytes.
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return WideString(defaultValue);
  // One unit more than asked for, so that a text stored without its zero still ends.
  std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, u'\0');
  // Leaves the extra last unit out of the size offered, so it stays zero. A stored "ada" with its
  // zero takes 8 bytes: text has 5 units and bytes is 8. A value that has grown since the first
  // call no longer fits and gives the default.
  DWORD bytes = static_cast<DWORD>((text.size() - 1) * sizeof(WCHAR));
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return WideString(defaultValue);
  return WideString(WideView(text.data()));
}

bool AppRegistry::WriteDword(WideStringView section, WideStringView name, DWORD value) const {
  RegistryKey key = OpenSection(section);
  return key && RegSetValueExW(key.Get(), WideString(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof value) == ERROR_SUCCESS;
}

bool AppRegistry::WriteString(WideStringView section, WideStringView name, WideStringView text) const {
  // Tested before the text and before the section is opened, so an empty name deletes the section
  // even when the text is empty too.
  if (name.empty()) return DeleteSection(section);
  RegistryKey key = OpenSection(section);
  if (!key) return false;
  const WideString valueName(name);
  // Deleting a value that does not exist reports false, as any other failure does.
  if (text.empty()) return RegDeleteValueW(key.Get(), valueName.c_str()) == ERROR_SUCCESS;
  const WideString stored(text);
  // REG_SZ data is counted in bytes with its terminating zero: "ada" is 4 units, 8 bytes.
  const auto bytes = static_cast<DWORD>((stored.size() + 1) * sizeof(WCHAR));
  return RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                        bytes) == ERROR_SUCCESS;
}

AppRegistry& TheAppRegistry() {
  // Built on the first call, so code running during static initialisation in another file can
  // already use it.
  static AppRegistry registry(u"Halvern", u"Quorix Find");
  return registry;
}
