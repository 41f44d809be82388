// Calendar helpers on SYSTEMTIME dates: the no-date value, the plausible-year
// guard, same-day tests, the day of the week and the n-th weekday of a month.
#pragma once

#include "platform/types.h"

// The no-date value 4501-01-01 00:00:00.000 (day of week 0) as a variant time.
// It stands for a missing date wherever a date must be returned.
inline constexpr DATE NoDateVariantTime = 949998.0;

// Sets every field to 0, then year 4501, month 1, day 1.
void SetNoDate(SYSTEMTIME& time);

// True for the years 1900 to 2999: the dates worth showing.
bool IsPlausibleYear(const SYSTEMTIME& time);

// True when day, month and year are equal (day of week and time ignored).
bool SameDate(const SYSTEMTIME& first, const SYSTEMTIME& second);

// 0 (Sunday) to 6 (Saturday), from year, month and day alone.
WORD DayOfWeek(const SYSTEMTIME& time);

// 28 to 31 (February has 29 days in leap years); 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Weekday bits: 1 << day of week.
inline constexpr WORD SundayBit = 1 << 0;
inline constexpr WORD MondayBit = 1 << 1;
inline constexpr WORD TuesdayBit = 1 << 2;
inline constexpr WORD WednesdayBit = 1 << 3;
inline constexpr WORD ThursdayBit = 1 << 4;
inline constexpr WORD FridayBit = 1 << 5;
inline constexpr WORD SaturdayBit = 1 << 6;

// The day of the month (1 to 31) of the n-th (1 to 4) weekday of the month given by
// its weekday bit, or of the last one for n = 5. 0 when the weekday bit does not
// have exactly one of its seven bits set, n is outside 1 to 5, or the month is not
// a date the platform can convert (before 1601).
int NthWeekdayInMonth(int year, int month, int n, WORD weekdayBit);
