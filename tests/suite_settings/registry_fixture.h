// A fresh device per test with helpers to store and read the suite key's
// values the way the suite's main program stores them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "find/settings/settings.h"
#include "platform/registry.h"
#include "platform/registry_key.h"
#include "temp_device.h"

namespace settings_test {

class SuiteRegistry : public ::testing::Test {
 protected:
  static RegistryKey Key(LPCWSTR path = SuiteKeyPath) { return RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, path); }

  static void SetDword(LPCWSTR name, DWORD value, LPCWSTR path = SuiteKeyPath) {
    ASSERT_EQ(RegSetValueExW(Key(path).Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
  }
  static void SetBinary(LPCWSTR name, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueExW(Key().Get(), name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  static void SetString(LPCWSTR name, WideStringView text) {
    WideString stored(text);
    ASSERT_EQ(RegSetValueExW(Key().Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                             static_cast<DWORD>((stored.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  // The stored DWORD, or nothing when the value is absent.
  static std::optional<DWORD> GetDword(LPCWSTR name, LPCWSTR path = SuiteKeyPath) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(Key(path).Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return value;
  }
  static bool Exists(LPCWSTR name) {
    DWORD size = 0;
    return RegQueryValueExW(Key().Get(), name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  }

  // A block of `size` bytes with 32-bit values put at offsets.
  static std::vector<BYTE> Block(std::size_t size, std::initializer_list<std::pair<std::size_t, DWORD>> values) {
    std::vector<BYTE> bytes(size);
    for (auto [offset, value] : values) SetBlockDword(bytes, offset, value);
    return bytes;
  }

  quorix::testing::TempDevice device_;
};

}  // namespace settings_test
