// Proleptic Gregorian calendar arithmetic shared by the time conversions and the
// time-zone rules: day numbers, leap years, month lengths and weekdays.
// Day numbers count days from 1970-01-01 (negative before it), which keeps every
// date the platform can express (1601 to 30827) well inside 32 bits.
#pragma once

#include <cstdint>

namespace quorix::civil {

inline constexpr std::int64_t FileTimeUnitsPerSecond = 10'000'000;
inline constexpr std::int64_t FileTimeUnitsPerDay = 86'400 * FileTimeUnitsPerSecond;
// 1601-01-01, where FILETIME counts from, and 1899-12-30, where variant time counts from.
inline constexpr std::int64_t FileTimeEpochDay = -134'774;
inline constexpr std::int64_t VariantEpochDay = -25'569;

constexpr bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(std::int64_t year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

// Day number of a date; month and day must be valid for the year.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// a + b, held at the ends of the 64-bit range instead of overflowing: device
// settings may hold any bias or offset, and results out of range are refused by
// the callers anyway.
constexpr std::int64_t AddSaturating(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// 0 is Sunday, as in SYSTEMTIME::wDayOfWeek. 1970-01-01 was a Thursday.
constexpr int WeekdayFromDays(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

static_assert(DaysFromCivil(1601, 1, 1) == FileTimeEpochDay);
static_assert(DaysFromCivil(1899, 12, 30) == VariantEpochDay);
static_assert(WeekdayFromDays(DaysFromCivil(2000, 1, 1)) == 6);

}  // namespace quorix::civil
