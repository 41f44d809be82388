// Proleptic Gregorian day arithmetic for minute values.
#include "tools/blobs/civil_date.h"

#include <limits>

namespace quorix::blobs {

namespace {
// Converts between calendar dates, days counted from 1970 and minutes counted from 1601, in
// integer arithmetic alone. Both day conversions count years from March, which puts the leap day
// last, and split time into 400-year eras of 146097 days. The minute functions use this constant
// to move between the two starting points.
constexpr std::int64_t DaysFrom1601To1970 = 134774;
}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Division truncates towards zero, so negative years are shifted to round down: year -1 gives
  // era -1 and year 399 of it.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March as 0, and (153 * m + 2) / 5 is the days before month m: April gives
  // 155 / 5 = 31.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing: the era's last day, 146096, becomes 145999, which
  // gives year 399 and not 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  date.month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  date.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (date.month <= 2));
  return date;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(int year, unsigned month) {
  static constexpr unsigned Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

bool IsValidDate(const CivilDate& date) {
  return date.year >= 1601 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

std::optional<DWORD> MidnightMinutes(const CivilDate& date) {
  if (!IsValidDate(date)) return std::nullopt;
  const std::int64_t minutes =
      (DaysFromCivil(date.year, date.month, date.day) + DaysFrom1601To1970) * std::int64_t{MinutesPerDay};
  if (minutes > std::numeric_limits<DWORD>::max()) return std::nullopt;
  return static_cast<DWORD>(minutes);
}

// The subtraction is done in signed 64 bits, so dates before 1970 become negative days: minute 0
// gives day -134774.
CivilDate DateOfMinutes(DWORD minutes) { return CivilFromDays(minutes / MinutesPerDay - DaysFrom1601To1970); }

unsigned DayOfWeekOfMinutes(DWORD minutes) { return (minutes / MinutesPerDay + 1) % 7; }

std::int64_t MonthIndex(const CivilDate& date) {
  return (static_cast<std::int64_t>(date.year) - 1601) * 12 + (date.month - 1);
}

}  // namespace quorix::blobs
