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
#include "tools/blobs/recurrence_series.h"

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

// Where a zone's yearly rules move its clocks ahead into daylight saving: the day
// of each year (a yearly series from firstYear on), the wall-clock minute of that
// day the gap begins at, and its length in minutes. A wall time inside the gap
// does not exist; the device reads it as daylight time, one gap length earlier
// than iCalendar does. Nothing for a zone without daylight saving.
struct DaylightGap {
  blobs::SeriesRule days;
  DWORD start = 0;
  DWORD length = 0;
};
std::optional<DaylightGap> DaylightGapOf(const TIME_ZONE_INFORMATION& zone, int firstYear);

// The device's zone; UTC when the platform cannot give it.
TIME_ZONE_INFORMATION DeviceZoneInformation();

// The zone a TZID names: the file's VTIMEZONE of that id, else a zone of the
// host's zoneinfo (also when the id carries a prefix before the zone name, or is
// a Windows zone name such as "Pacific Standard Time"); null when none knows it.
icaltimezone* FindZone(icalcomponent* calendar, const std::string& tzid);

// Seconds since 1970 in UTC (negative before) of a DATE-TIME, for any year: UTC as it is, a zoned time through its
// zone, a floating time (zone null, not UTC) through the device's zone. A zoned
// wall time that its zone skips takes the offset before the gap, one that it shows
// twice the first of the two, as iCalendar reads them.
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
