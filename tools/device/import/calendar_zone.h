// Time zones of iCalendar events as the device stores them: a zone that libical
// knows (from the file's VTIMEZONE or the host's zoneinfo) turned into the
// platform's TIME_ZONE_INFORMATION with yearly rules, and times moved between a
// zone's wall clock, UTC and the device's local time.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time_zone.h"
#include "platform/types.h"

namespace quorix::device_tool {

// The zone of an event's DTSTART: a named zone, or the device's own zone for
// floating times, all-day dates and UTC times.
struct EventZone {
  icaltimezone* zone = nullptr;  // null: the device's zone
  TIME_ZONE_INFORMATION information{};
};

// The rules of zone in the given year, found by sampling its UTC offsets: two
// changes in the year become the standard and daylight rules (week 5 for a last
// weekday of the month), the larger offset being daylight time; any other number
// of changes gives a zone without daylight saving at the offset in force at the
// instant utcSeconds.
TIME_ZONE_INFORMATION ZoneInformationOf(icaltimezone* zone, int year, std::int64_t utcSeconds);

// The device's zone; UTC when the platform cannot give it.
TIME_ZONE_INFORMATION DeviceZoneInformation();

// The zone a TZID names: the file's VTIMEZONE of that id, else a zone of the
// host's zoneinfo (also when the id carries a prefix before the zone name, or is
// a Windows zone name such as "Pacific Standard Time"); null when none knows it.
icaltimezone* FindZone(icalcomponent* calendar, const std::string& tzid);

// Seconds since 1970 in UTC (negative before) of a DATE-TIME, for any year: UTC as it is, a zoned time through its
// zone, a floating time (zone null, not UTC) through the device's zone.
std::int64_t UtcSeconds(const icaltimetype& time, icaltimezone* zone);

// The wall clock of a UTC instant in a zone (the device's zone for null), as a
// minute value (minutes since 1601).
DWORD WallMinutes(std::int64_t utcSeconds, icaltimezone* zone);
// The minute value of a time's own wall clock (a DATE is its midnight);
// nothing for a date before 1601.
std::optional<DWORD> OwnWallMinutes(const icaltimetype& time);

// The UTC time of seconds since 1970, and the floating time (or date) of a wall
// clock minute value.
icaltimetype UtcFields(std::int64_t seconds);
icaltimetype WallFields(DWORD minutes, bool isDate);

// FILETIME units of a UTC instant, and of a device-local wall minute value turned
// into UTC.
std::uint64_t FileTimeOfSeconds(std::int64_t utcSeconds);
std::uint64_t FileTimeOfMinutes(DWORD minutes);
std::uint64_t DeviceLocalMinutesToUtcFileTime(DWORD localMinutes);

}  // namespace quorix::device_tool
