// Calendar helpers: the no-date value, weekdays and month lengths.
#include "find/dates/calendar.h"

#include <bit>

#include "platform/file_time.h"

// Supplies date arithmetic on SYSTEMTIME fields and plain numbers, without shared state. The
// no-date value, 1 January 4501, falls outside the years IsPlausibleYear accepts.
// NthWeekdayInMonth builds on DaysInMonth; both answer 0 for a month such as 13.
void SetNoDate(SYSTEMTIME& time) {
  time = SYSTEMTIME{};
  time.wYear = 4501;
  time.wMonth = 1;
  time.wDay = 1;
}

bool IsPlausibleYear(const SYSTEMTIME& time) { return time.wYear >= 1900 && time.wYear <= 2999; }

bool SameDate(const SYSTEMTIME& first, const SYSTEMTIME& second) {
  return first.wDay == second.wDay && first.wMonth == second.wMonth && first.wYear == second.wYear;
}

// Counts January and February as months 11 and 12 of the year before, so a leap day comes last. 1
// March 2024 sums to 2518, and 2518 % 7 = 5, Friday.
WORD DayOfWeek(const SYSTEMTIME& time) {
  const int a = (14 - time.wMonth) / 12;
  const int y = time.wYear - a;
  const int m = time.wMonth + 12 * a - 2;
  return static_cast<WORD>((time.wDay + y + y / 4 - y / 100 + y / 400 + (31 * m) / 12) % 7);
}

int DaysInMonth(int year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : lengths[month - 1];
}

int NthWeekdayInMonth(int year, int month, int n, WORD weekdayBit) {
  if (n < 1 || n > 5 || weekdayBit > SaturdayBit || !std::has_single_bit(weekdayBit) || year < 1601 || year > 30827) {
    return 0;
  }
  const int weekday = std::countr_zero(weekdayBit);
  // The platform fills in the first day's weekday on the way back from FILETIME.
  SYSTEMTIME first{};
  first.wYear = static_cast<WORD>(year);
  first.wMonth = static_cast<WORD>(month);
  first.wDay = 1;
  FILETIME fileTime{};
  if (!SystemTimeToFileTime(&first, &fileTime) || !FileTimeToSystemTime(&fileTime, &first)) return 0;
  // In March 2024, which starts on a Friday, the second Tuesday is 1 + 4 + 7 = 12.
  if (n < 5) return 1 + (weekday - first.wDayOfWeek + 7) % 7 + 7 * (n - 1);
  const int last = DaysInMonth(year, month);
  const int lastWeekday = (first.wDayOfWeek + last - 1) % 7;
  // Steps back from the month's end: 31 March 2024 is a Sunday, so the last Friday is 31 - 2 = 29.
  return last - (lastWeekday - weekday + 7) % 7;
}
