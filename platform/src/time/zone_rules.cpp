// Yearly transition rules of a TIME_ZONE_INFORMATION applied to instants.
#include "time/zone_rules.h"

#include <algorithm>

#include "time/civil_date.h"

namespace quorix::zone {
namespace {

using namespace quorix::civil;

constexpr std::int64_t UnitsPerMinute = 60 * FileTimeUnitsPerSecond;

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

bool HasMonth(const SYSTEMTIME& rule) { return rule.wMonth >= 1 && rule.wMonth <= 12; }

// Local time (FILETIME units, in the time in force before the change) at which a
// yearly rule changes the clock in the given year.
std::int64_t TransitionInYear(const SYSTEMTIME& rule, std::int64_t year) {
  const int weekday = rule.wDayOfWeek % 7;
  const int week = std::clamp<int>(rule.wDay, 1, 5);
  const std::int64_t firstOfMonth = DaysFromCivil(year, rule.wMonth, 1);
  int day = 1 + (weekday - WeekdayFromDays(firstOfMonth) + 7) % 7 + 7 * (week - 1);
  while (day > DaysInMonth(year, rule.wMonth)) day -= 7;
  const std::int64_t seconds = (firstOfMonth + day - 1 - FileTimeEpochDay) * 86'400 +
                               std::min<int>(rule.wHour, 23) * 3600 + std::min<int>(rule.wMinute, 59) * 60 +
                               std::min<int>(rule.wSecond, 59);
  return seconds * FileTimeUnitsPerSecond;
}

std::int64_t YearOf(std::int64_t units) {
  return CivilFromDays(FileTimeEpochDay + FloorDiv(units, FileTimeUnitsPerDay)).year;
}

// Bias + standard or daylight bias, in FILETIME units (at most 2^32 minutes, which
// fits).
std::int64_t BiasUnits(LONG bias, LONG extra) { return (static_cast<std::int64_t>(bias) + extra) * UnitsPerMinute; }

std::optional<std::int64_t> AddChecked(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

}  // namespace

bool HasDaylightSaving(const TIME_ZONE_INFORMATION& zone) {
  return HasMonth(zone.StandardDate) && HasMonth(zone.DaylightDate);
}

bool IsDaylightAt(const TIME_ZONE_INFORMATION& zone, std::int64_t utcUnits) {
  if (!HasDaylightSaving(zone)) return false;
  const std::int64_t standardBias = BiasUnits(zone.Bias, zone.StandardBias);
  const std::int64_t daylightBias = BiasUnits(zone.Bias, zone.DaylightBias);
  const std::int64_t year = YearOf(AddSaturating(utcUnits, -standardBias));
  // Transitions of years the platform's dates do not reach are not computed.
  if (year < 1601 || year > 30827) return false;
  const std::int64_t start = AddSaturating(TransitionInYear(zone.DaylightDate, year), standardBias);
  const std::int64_t end = AddSaturating(TransitionInYear(zone.StandardDate, year), daylightBias);
  // In the southern hemisphere daylight saving spans the turn of the year.
  return start < end ? start <= utcUnits && utcUnits < end : utcUnits >= start || utcUnits < end;
}

std::optional<std::int64_t> UtcToLocal(const TIME_ZONE_INFORMATION& zone, std::int64_t utcUnits) {
  const LONG extra = IsDaylightAt(zone, utcUnits) ? zone.DaylightBias : zone.StandardBias;
  return AddChecked(utcUnits, -BiasUnits(zone.Bias, extra));
}

std::optional<std::int64_t> LocalToUtc(const TIME_ZONE_INFORMATION& zone, std::int64_t localUnits) {
  const auto asStandard = AddChecked(localUnits, BiasUnits(zone.Bias, zone.StandardBias));
  if (!HasDaylightSaving(zone)) return asStandard;
  const auto asDaylight = AddChecked(localUnits, BiasUnits(zone.Bias, zone.DaylightBias));
  if (asDaylight && IsDaylightAt(zone, *asDaylight)) return asDaylight;
  return asStandard;
}

}  // namespace quorix::zone
