// RegistryKey: sole owner of one open registry key, closed with RegCloseKey
// when the owner goes. Holds null when an open failed.
//
// Example: read a DWORD under the suite key.
//   RegistryKey key = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvern\\Quorix");
//   DWORD value = 0, size = sizeof value;
//   if (key && RegQueryValueExW(key.Get(), u"ResetSettings", nullptr, nullptr,
//                               reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS) ...
#pragma once

#include "platform/registry.h"

class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  RegistryKey(RegistryKey&& other) noexcept : key_(other.Release()) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
      Reset();
      key_ = other.Release();
    }
    return *this;
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { Reset(); }

  // The key opened, or created when it is not there; null on failure.
  static RegistryKey OpenOrCreate(HKEY parent, LPCWSTR path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(parent, path, 0, nullptr, 0, 0, nullptr, &key, &disposition) != ERROR_SUCCESS) return {};
    return RegistryKey(key);
  }

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }
  HKEY Release() {
    HKEY key = key_;
    key_ = nullptr;
    return key;
  }

 private:
  HKEY key_ = nullptr;
};
