// Calendar dates as the recurrence format counts them: minute values (minutes
// since 1601-01-01 00:00) of proleptic Gregorian days, without any time zone.
// The device tool turns the dates people write into these values with it, and the
// series calculations walk days with it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace quorix::blobs {

inline constexpr DWORD MinutesPerDay = 1440;
inline constexpr DWORD MinutesPerWeek = 7 * MinutesPerDay;

struct CivilDate {
  int year = 1601;
  unsigned month = 1;  // 1 to 12
  unsigned day = 1;    // 1 to 31
};

// Days since 1970-01-01 of a date, and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
CivilDate CivilFromDays(std::int64_t days);

bool IsLeapYear(int year);
unsigned DaysInMonth(int year, unsigned month);
// True for an existing day of a year from 1601 on.
bool IsValidDate(const CivilDate& date);

// The minute value of the date's midnight; nothing before 1601 or past what 32 bits hold.
std::optional<DWORD> MidnightMinutes(const CivilDate& date);
// The date a minute value falls on.
CivilDate DateOfMinutes(DWORD minutes);
// 0 Sunday to 6 Saturday (1601-01-01 was a Monday).
unsigned DayOfWeekOfMinutes(DWORD minutes);
// Months from January 1601 to the date's month.
std::int64_t MonthIndex(const CivilDate& date);

}  // namespace quorix::blobs
