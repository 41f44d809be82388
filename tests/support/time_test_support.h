// Helpers for tests of time, time zones and locale formats: device and user
// settings written through the real registry of a temporary device, host
// environment variables (TZ, LC_ALL) set for one test and restored afterwards,
// and SYSTEMTIME literals.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/time_zone.h"
#include "platform/wide_string.h"

namespace quorix::testing {

inline constexpr WCHAR DeviceSettingsKey[] = u"Software\\Quorix\\Device";
inline constexpr WCHAR InternationalKey[] = u"Control Panel\\International";

inline void SetRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void SetRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR name, WideStringView text) {
  const WideString value(text);
  SetRegistryValue(root, subKey, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

inline void SetRegistryDword(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD value) {
  SetRegistryValue(root, subKey, name, REG_DWORD, &value, sizeof value);
}

inline void SetDeviceSetting(LPCWSTR name, WideStringView text) {
  SetRegistryText(HKEY_LOCAL_MACHINE, DeviceSettingsKey, name, text);
}

inline void SetUserLocaleSetting(LPCWSTR name, WideStringView text) {
  SetRegistryText(HKEY_CURRENT_USER, InternationalKey, name, text);
}

// Makes the zone a POSIX rule describes the device's zone.
inline void SetDeviceZone(std::string_view rule) {
  TIME_ZONE_INFORMATION zone{};
  ASSERT_TRUE(TimeZoneFromPosixRule(rule, zone)) << rule;
  ASSERT_TRUE(SetTimeZoneInformation(&zone));
}

// Sets (or, with nullopt, unsets) an environment variable until the end of scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                           WORD milliseconds = 0) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

// The fields that make a date and time, for readable failures and comparisons.
inline std::string Describe(const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, time.wDayOfWeek);
  return text;
}

}  // namespace quorix::testing
