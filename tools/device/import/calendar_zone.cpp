// Turning libical's zones into the device's yearly zone rules, and moving times
// between wall clocks and UTC.
#include "calendar_zone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "tools/blobs/civil_date.h"

namespace quorix::device_tool {
namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t SecondsFrom1601To1970 = 11644473600;
constexpr std::uint64_t FileTimeUnitsPerSecond = 10'000'000;

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) { return value >= 0 ? value / by : (value - by + 1) / by; }

// A time's own fields read as if they were UTC, in seconds since 1970. libical's
// own conversions go through a 32-bit year range on some builds; this does not.
std::int64_t FieldSeconds(const icaltimetype& time) {
  const std::int64_t days = blobs::DaysFromCivil(time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day));
  if (time.is_date) return days * SecondsPerDay;
  return days * SecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace

icaltimetype UtcFields(std::int64_t seconds) {
  const std::int64_t days = FloorDiv(seconds, SecondsPerDay);
  const std::int64_t second = seconds - days * SecondsPerDay;
  const blobs::CivilDate date = blobs::CivilFromDays(days);
  icaltimetype time = icaltime_null_time();
  time.year = date.year;
  time.month = static_cast<int>(date.month);
  time.day = static_cast<int>(date.day);
  time.hour = static_cast<int>(second / 3600);
  time.minute = static_cast<int>(second / 60 % 60);
  time.second = static_cast<int>(second % 60);
  time.zone = icaltimezone_get_utc_timezone();
  return time;
}

icaltimetype WallFields(DWORD minutes, bool isDate) {
  icaltimetype time = UtcFields((static_cast<std::int64_t>(minutes) * 60) - SecondsFrom1601To1970);
  time.zone = nullptr;
  if (isDate) {
    time.is_date = 1;
    time.hour = time.minute = time.second = 0;
  }
  return time;
}

namespace {

// libical works a zone's changes out year by year, from 1970 up to the time it
// is asked about, and keeps them: one time in the year 4048 (the device holds
// years up to 4500) cost seconds. Past the zone data's own years a zone follows
// its yearly rules, which give the same changes to every year of one kind (the
// weekday of its first day, leap or not), so a later time is asked on the same
// day of a year of its kind within reach. Each kind is among the 28 years of
// ReachFirstYear to ReachEndYear, in which every fourth year is a leap year.
constexpr int ReachFirstYear = 2044;
constexpr int ReachEndYear = 2072;

std::int64_t WeekdayOf(std::int64_t days) { return ((days % 7) + 7 + 4) % 7; }  // 1970-01-01 was a Thursday

std::int64_t WithinReach(std::int64_t utcSeconds) {
  static const std::int64_t reachEnd = blobs::DaysFromCivil(ReachEndYear, 1, 1) * SecondsPerDay;
  if (utcSeconds < reachEnd) return utcSeconds;
  const int year = blobs::CivilFromDays(FloorDiv(utcSeconds, SecondsPerDay)).year;
  const std::int64_t yearStart = blobs::DaysFromCivil(year, 1, 1);
  for (int kin = ReachFirstYear; kin < ReachEndYear; ++kin) {
    const std::int64_t kinStart = blobs::DaysFromCivil(kin, 1, 1);
    if (blobs::IsLeapYear(kin) == blobs::IsLeapYear(year) && WeekdayOf(kinStart) == WeekdayOf(yearStart)) {
      return utcSeconds - (yearStart - kinStart) * SecondsPerDay;
    }
  }
  return utcSeconds;
}

int OffsetAt(icaltimezone* zone, std::int64_t utcSeconds, int* daylight) {
  icaltimetype utc = UtcFields(WithinReach(utcSeconds));
  int isDaylight = 0;
  const int offset = icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &isDaylight);
  if (daylight) *daylight = isDaylight;
  return offset;
}

struct Change {
  std::int64_t at;  // the first UTC second of the new offset
  int before;
  int after;
  bool toDaylight;
};

// A change of offset in the yearly form: the old offset's wall clock at the change.
SYSTEMTIME RuleOf(const Change& change) {
  const std::int64_t local = change.at + change.before;
  const std::int64_t days = FloorDiv(local, SecondsPerDay);
  const std::int64_t second = local - days * SecondsPerDay;
  const blobs::CivilDate date = blobs::CivilFromDays(days);
  SYSTEMTIME rule{};
  rule.wMonth = static_cast<WORD>(date.month);
  rule.wDayOfWeek = static_cast<WORD>(WeekdayOf(days));
  const unsigned week = (date.day - 1) / 7 + 1;
  rule.wDay = static_cast<WORD>(date.day + 7 > blobs::DaysInMonth(date.year, date.month) ? 5 : week);
  rule.wHour = static_cast<WORD>(second / 3600);
  rule.wMinute = static_cast<WORD>(second / 60 % 60);
  return rule;
}

}  // namespace

TIME_ZONE_INFORMATION ZoneInformationOf(icaltimezone* zone, int year, std::int64_t utcSeconds) {
  TIME_ZONE_INFORMATION information{};
  const std::int64_t first = blobs::DaysFromCivil(year, 1, 1) * SecondsPerDay;
  const std::int64_t last = blobs::DaysFromCivil(year + 1, 1, 1) * SecondsPerDay;
  std::vector<Change> changes;
  int previous = OffsetAt(zone, first, nullptr);
  // Daily samples find the day of each change; a search narrows it to the second.
  for (std::int64_t day = first + SecondsPerDay; day <= last && changes.size() < 4; day += SecondsPerDay) {
    const int offset = OffsetAt(zone, day, nullptr);
    if (offset == previous) continue;
    std::int64_t low = day - SecondsPerDay, high = day;  // offset(low) == previous, offset(high) != previous
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      (OffsetAt(zone, middle, nullptr) == previous ? low : high) = middle;
    }
    // The larger offset is the device's daylight time, whatever the zone data
    // calls it: some zones (Europe/Dublin) keep a negative saving in winter.
    const int after = OffsetAt(zone, high, nullptr);
    changes.push_back({high, previous, after, after > previous});
    previous = offset;
  }
  if (changes.size() == 2 && changes[0].toDaylight != changes[1].toDaylight) {
    const Change& toDaylight = changes[0].toDaylight ? changes[0] : changes[1];
    const Change& toStandard = changes[0].toDaylight ? changes[1] : changes[0];
    information.Bias = -toDaylight.before / 60;
    information.DaylightBias = -(toDaylight.after - toDaylight.before) / 60;
    information.DaylightDate = RuleOf(toDaylight);
    information.StandardDate = RuleOf(toStandard);
    return information;
  }
  information.Bias = -OffsetAt(zone, utcSeconds, nullptr) / 60;
  return information;
}

std::optional<DaylightGap> DaylightGapOf(const TIME_ZONE_INFORMATION& zone, int firstYear) {
  const SYSTEMTIME& date = zone.DaylightDate;
  if (date.wMonth < 1 || date.wMonth > 12 || zone.DaylightBias >= 0) return std::nullopt;
  const std::optional<DWORD> from = blobs::MidnightMinutes({firstYear, date.wMonth, 1});
  if (!from) return std::nullopt;
  DaylightGap gap;
  // The day of the change each year is itself a yearly series: the n-th (or last)
  // of one weekday in one month.
  gap.days.frequency = blobs::SeriesFrequency::YearlyNth;
  gap.days.dayMask = 1u << (date.wDayOfWeek > 6 ? 0 : date.wDayOfWeek);
  gap.days.week = std::clamp<DWORD>(date.wDay, 1, 5);
  gap.days.from = *from;
  gap.start = DWORD{date.wHour} * 60 + date.wMinute;
  gap.length = static_cast<DWORD>(-zone.DaylightBias);
  return gap;
}

TIME_ZONE_INFORMATION DeviceZoneInformation() {
  TIME_ZONE_INFORMATION information{};
  if (GetTimeZoneInformation(&information) == TIME_ZONE_ID_INVALID) information = TIME_ZONE_INFORMATION{};
  return information;
}

icaltimezone* FindZone(icalcomponent* calendar, const std::string& tzid) {
  if (tzid.empty()) return nullptr;
  if (icaltimezone* own = icalcomponent_get_timezone(calendar, tzid.c_str())) return own;
  if (icaltimezone* builtin = icaltimezone_get_builtin_timezone(tzid.c_str())) return builtin;
  // Exports of some programs put a path before the zone name ("/mozilla.org/.../Europe/Berlin").
  for (std::size_t slash = tzid.find('/'); slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
    if (icaltimezone* named = icaltimezone_get_builtin_timezone(tzid.c_str() + slash + 1)) return named;
  }
  // A desktop mail program names zones its own way ("W. Europe Standard Time");
  // ICU knows the zone each name stands for.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString zoneId;
  icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, zoneId, status);
  if (U_FAILURE(status) || zoneId.isEmpty()) return nullptr;
  std::string name;
  zoneId.toUTF8String(name);
  return icaltimezone_get_builtin_timezone(name.c_str());
}

std::uint64_t FileTimeOfSeconds(std::int64_t utcSeconds) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, utcSeconds + SecondsFrom1601To1970)) * FileTimeUnitsPerSecond;
}

std::uint64_t FileTimeOfMinutes(DWORD minutes) { return std::uint64_t{minutes} * 60 * FileTimeUnitsPerSecond; }

std::uint64_t DeviceLocalMinutesToUtcFileTime(DWORD localMinutes) {
  const std::uint64_t local = FileTimeOfMinutes(localMinutes);
  FILETIME in{static_cast<DWORD>(local), static_cast<DWORD>(local >> 32)};
  FILETIME out{};
  if (!LocalFileTimeToFileTime(&in, &out)) return local;
  return (std::uint64_t{out.dwHighDateTime} << 32) | out.dwLowDateTime;
}

std::optional<DWORD> OwnWallMinutes(const icaltimetype& time) {
  const auto midnight = blobs::MidnightMinutes({time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day)});
  if (!midnight) return std::nullopt;
  if (time.is_date) return *midnight;
  return *midnight + static_cast<DWORD>(time.hour * 60 + time.minute);
}

std::int64_t UtcSeconds(const icaltimetype& time, icaltimezone* zone) {
  if (icaltime_is_utc(time)) return FieldSeconds(time);
  if (zone) {
    // A wall time the zone's clocks skip (in the hour daylight saving leaves out)
    // is read with the offset before the gap; one they show twice is the first of
    // the two. libical's own lookup reads both the other way.
    const std::int64_t wall = FieldSeconds(time);
    const int before = OffsetAt(zone, wall - SecondsPerDay, nullptr);
    const int after = OffsetAt(zone, wall + SecondsPerDay, nullptr);
    const auto holds = [&](int offset) { return OffsetAt(zone, wall - offset, nullptr) == offset; };
    if (holds(before) && holds(after)) return wall - std::max(before, after);
    return wall - (holds(after) && !holds(before) ? after : before);
  }
  const std::optional<DWORD> wall = OwnWallMinutes(time);
  if (!wall) return 0;
  const std::uint64_t utc = DeviceLocalMinutesToUtcFileTime(*wall);
  return static_cast<std::int64_t>(utc / FileTimeUnitsPerSecond) - SecondsFrom1601To1970 + time.second;
}

DWORD WallMinutes(std::int64_t utcSeconds, icaltimezone* zone) {
  if (zone) {
    const std::int64_t local = utcSeconds + OffsetAt(zone, utcSeconds, nullptr);
    return OwnWallMinutes(UtcFields(local)).value_or(0);
  }
  const std::uint64_t utc = FileTimeOfSeconds(utcSeconds);
  FILETIME in{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
  FILETIME out{};
  if (!FileTimeToLocalFileTime(&in, &out)) out = in;
  return static_cast<DWORD>(((std::uint64_t{out.dwHighDateTime} << 32) | out.dwLowDateTime) / (60 * FileTimeUnitsPerSecond));
}

}  // namespace quorix::device_tool
