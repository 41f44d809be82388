// The device's time zone and local time.
//
// Where the zone comes from:
//   1. The device setting HKEY_LOCAL_MACHINE\Software\Quorix\Device "TimeZone", a
//      REG_BINARY of 172 bytes holding a TIME_ZONE_INFORMATION in the layout below
//      (little-endian). SetTimeZoneInformation writes it; ClearDeviceTimeZone
//      removes it. A value of any other size or type makes the zone unavailable
//      (GetTimeZoneInformation answers TIME_ZONE_ID_INVALID with ERROR_INVALID_DATA).
//   2. Otherwise the host's zone: TZ when set (a zone name looked up under
//      $TZDIR or /usr/share/zoneinfo, an absolute path to a zone file, or a POSIX
//      rule such as "CET-1CEST,M3.5.0,M10.5.0/3"; an empty TZ means UTC), else
//      /etc/localtime. Of a zone file only the POSIX rule at its end is used (the
//      rule of the present day), so the zone has one set of yearly transitions.
//   3. UTC when nothing else can be read.
//
// Rules are the platform's yearly form: wYear 0, wMonth, wDay = week of the month
// (1 to 4, 5 = the last), wDayOfWeek (0 = Sunday), wHour and wMinute. The daylight
// date is given in local standard time, the standard date in local daylight time.
// A zone has daylight saving when both dates have a month.
// POSIX rules of the form Jn or n (fixed days of the year) cannot be written that
// way; such a zone is taken without daylight saving. Transition hours outside 0 to
// 23 (as in "M3.4.4/26") move the rule's weekday by whole days, which keeps the
// hour but can pick another week than the host's rule in some years.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/types.h"

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes; UTC = local time + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;  // added to Bias during standard time
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;  // added to Bias during daylight saving time
};
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;   // the zone has no daylight saving
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;  // standard time now
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;  // daylight saving time now
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// Fills zone and answers which of the three applies at the device clock's present
// moment (device_clock.h), or TIME_ZONE_ID_INVALID with the last error set.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);

// Stores zone as the device setting described above.
BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* zone);

// UTC <-> device local time. Unlike the handheld, which applies the daylight bias in
// force at the moment of the call to every time it converts, both use the bias in
// force at the converted instant, so a summer time converted in winter still
// shows summer time. A local time that occurs twice (the hour repeated when daylight
// saving ends) is taken as daylight time; one that does not occur (the hour skipped
// when it starts) as standard time.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);

namespace quorix {

// Removes the device setting so the host's zone applies again.
BOOL ClearDeviceTimeZone();

// The zone a POSIX TZ rule describes ("EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45").
// False for text that is not such a rule.
bool TimeZoneFromPosixRule(std::string_view rule, TIME_ZONE_INFORMATION& zone);

// The zone of a compiled zone file (TZif), from the POSIX rule at its end, or from
// its last local time type when it has none. False when the file cannot be read.
bool TimeZoneFromZoneFile(const std::filesystem::path& file, TIME_ZONE_INFORMATION& zone);

// A zone by name ("Europe/Berlin") from the host's zone files, else the name read
// as a POSIX rule.
bool TimeZoneFromName(std::string_view name, TIME_ZONE_INFORMATION& zone);

}  // namespace quorix
