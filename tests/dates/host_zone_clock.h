// The host's own answers for real time zones (its zoneinfo through the C library),
// the reference the find tool's local times are checked against.
#pragma once

#include <time.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/types.h"
#include "time_test_support.h"

namespace dates_test {

// Sets TZ to a zone name for the life of the object and makes the C library read it.
class HostZone {
 public:
  explicit HostZone(const char* name) : tz_("TZ", std::string(name)) { ::tzset(); }
  ~HostZone() { ::tzset(); }
  HostZone(const HostZone&) = delete;
  HostZone& operator=(const HostZone&) = delete;

  // Local wall time and the minutes to add to it to get UTC, at a UTC instant.
  SYSTEMTIME Local(time_t utc, LONG* offset = nullptr) const {
    tm local{};
    ::localtime_r(&utc, &local);
    if (offset) *offset = static_cast<LONG>(-local.tm_gmtoff / 60);
    return FromTm(local);
  }

  // The one UTC instant a wall time stands for; nothing for a wall time skipped or
  // repeated by a clock change.
  std::optional<time_t> UtcOf(const SYSTEMTIME& wall) const {
    std::optional<time_t> found;
    int count = 0;
    for (int isDaylight : {0, 1}) {
      tm local = ToTm(wall);
      local.tm_isdst = isDaylight;
      const time_t utc = ::mktime(&local);
      tm back{};
      ::localtime_r(&utc, &back);
      if (back.tm_isdst == isDaylight && SameWall(FromTm(back), wall) && (!found || *found != utc)) {
        found = utc;
        ++count;
      }
    }
    return count == 1 ? found : std::nullopt;
  }

 private:
  static SYSTEMTIME FromTm(const tm& t) {
    SYSTEMTIME time = quorix::testing::MakeTime(static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1),
                                     static_cast<WORD>(t.tm_mday), static_cast<WORD>(t.tm_hour),
                                     static_cast<WORD>(t.tm_min), static_cast<WORD>(t.tm_sec));
    time.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    return time;
  }
  static tm ToTm(const SYSTEMTIME& s) {
    tm t{};
    t.tm_year = s.wYear - 1900;
    t.tm_mon = s.wMonth - 1;
    t.tm_mday = s.wDay;
    t.tm_hour = s.wHour;
    t.tm_min = s.wMinute;
    t.tm_sec = s.wSecond;
    return t;
  }
  static bool SameWall(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
  }

  quorix::testing::ScopedEnvironment tz_;
};

inline FILETIME FileTimeOfUnix(time_t utc) {
  const auto units = static_cast<ULONGLONG>((static_cast<long long>(utc) + 11644473600ll) * 10000000ll);
  return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

inline time_t UnixOf(int year, int month, int day, int hour = 0, int minute = 0) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return ::timegm(&t);
}

inline bool HasZone(const char* name) {
  return ::access((std::string("/usr/share/zoneinfo/") + name).c_str(), R_OK) == 0;
}

}  // namespace dates_test
