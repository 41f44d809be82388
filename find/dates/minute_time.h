// Conversions between the four time forms of the PIM data (FILETIME, minute value,
// SYSTEMTIME, variant time) and arithmetic on SYSTEMTIMEs through FILETIME.
// A minute value is a 32-bit count of minutes since 1601-01-01 00:00, the unit of
// recurrence patterns. None of these looks at a time zone.
#pragma once

#include "platform/types.h"

inline constexpr ULONGLONG FileTimeUnitsPerMinute = 600'000'000;
inline constexpr ULONGLONG FileTimeUnitsPerDay = 864'000'000'000;

// FILETIME = minutes x 600,000,000, then FileTimeToSystemTime. Every minute value
// converts, so this is always true.
bool MinutesToSystemTime(DWORD minutes, SYSTEMTIME& time);

// The SYSTEMTIME's minute value, truncated to 32 bits; 0 for a SYSTEMTIME the
// platform cannot convert.
DWORD SystemTimeToMinutes(const SYSTEMTIME& time);

// FILETIME / 600,000,000, truncated to 32 bits.
DWORD FileTimeToMinutes(const FILETIME& time);

// MinutesToSystemTime, then SystemTimeToVariantTime; 0 if that fails (a minute
// value beyond 9999-12-31).
DATE MinutesToVariantTime(DWORD minutes);

// Moves time by n minutes (or days) through FILETIME. n = 0 leaves time untouched.
// When time cannot be converted, or the result would fall before 1601 or beyond
// the FILETIME range, time stays as it was and the answer is false.
bool AddMinutes(SYSTEMTIME& time, LONG minutes);
bool AddDays(SYSTEMTIME& time, LONG days);

// -1, 0 or 1 by CompareFileTime of both as FILETIMEs. A SYSTEMTIME the platform
// cannot convert counts as FILETIME 0.
int CompareTimes(const SYSTEMTIME& first, const SYSTEMTIME& second);

// Values of CopyTimeParts' part.
inline constexpr int CopyTimeOfDay = 1;  // hour, minute, second, millisecond
inline constexpr int CopyDate = -1;      // year, month, day of week, day

// Copies the time of day (part 1), the date (part -1) or, for any other part, all
// sixteen bytes from source to destination.
void CopyTimeParts(SYSTEMTIME& destination, const SYSTEMTIME& source, int part);
