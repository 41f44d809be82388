// The platform's time forms and the conversions between them:
//   FILETIME    100-nanosecond units since 1601-01-01 00:00 (UTC unless a name says local)
//   SYSTEMTIME  broken-down time, 16-bit fields, 0 = Sunday in wDayOfWeek
//   DATE        variant time: days since 1899-12-30 00:00, the fraction being the time of day
// All conversions are pure arithmetic on the proleptic Gregorian calendar; none of
// them looks at a time zone (see time_zone.h for local time).
#pragma once

#include "platform/types.h"

// Fails (FALSE, ERROR_INVALID_PARAMETER) for a FILETIME above 0x7FFFFFFFFFFFFFFF.
// Fills every field, the day of the week included.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

// Fails (FALSE, ERROR_INVALID_PARAMETER) unless the year is 1601 to 30827, the month
// 1 to 12, the day within the month, the hour below 24, the minute and second below
// 60 and the milliseconds below 1000. wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);

// -1 when first is earlier than second, 0 when they are equal, 1 when later.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// Variant time covers 0100-01-01 to 9999-12-31. Before 1899-12-30 the integer part
// counts days back and the fraction still counts the time of day forward, so
// 1899-12-29 06:00 is -1.25 (not -0.75).
// SystemTimeToVariantTime ignores wMilliseconds and wDayOfWeek, as the platform's
// automation conversion does, and fails (FALSE) for an invalid date or time or a
// year outside 100 to 9999.
INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime);
// The time of day is rounded to the nearest second, a half second rounding up (a
// value a hair below midnight becomes the next day's 00:00:00); wMilliseconds is
// always 0 and wDayOfWeek is filled. Fails (FALSE) outside the range above or for
// a value that is not a number.
INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime);

namespace quorix {

// A FILETIME as one 64-bit count, and back.
constexpr ULONGLONG FileTimeToUnits(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME UnitsToFileTime(ULONGLONG units) {
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

}  // namespace quorix
