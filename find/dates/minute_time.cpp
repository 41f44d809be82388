// Minute values and SYSTEMTIME arithmetic through the platform's FILETIME.
#include "find/dates/minute_time.h"

#include <cstdlib>

#include "platform/file_time.h"

namespace {

// Moves time by count steps of stepUnits FILETIME units, forward or back.
bool MoveBy(SYSTEMTIME& time, LONG count, ULONGLONG stepUnits) {
  // Returning before any conversion means a zero move succeeds even for a time the platform cannot
  // convert.
  if (count == 0) return true;
  FILETIME fileTime{};
  if (!SystemTimeToFileTime(&time, &fileTime)) return false;
  const ULONGLONG units = quorix::FileTimeToUnits(fileTime);
  const ULONGLONG delta = static_cast<ULONGLONG>(std::llabs(count)) * stepUnits;
  ULONGLONG moved = 0;
  if (count > 0) {
    moved = units + delta;
  } else if (delta <= units) {
    // Unsigned subtraction below zero would wrap to a huge value, so a move to before 1601 is
    // refused instead.
    moved = units - delta;
  } else {
    return false;
  }
  const FILETIME result = quorix::UnitsToFileTime(moved);
  // Converting into a separate variable keeps time unchanged on failure. On success the day of
  // week is recomputed along with the date.
  SYSTEMTIME converted{};
  if (!FileTimeToSystemTime(&result, &converted)) return false;
  time = converted;
  return true;
}

}  // namespace

bool MinutesToSystemTime(DWORD minutes, SYSTEMTIME& time) {
  // The widening comes before the multiplication because in 32 bits the product would already wrap
  // at 8 minutes.
  const FILETIME fileTime = quorix::UnitsToFileTime(static_cast<ULONGLONG>(minutes) * FileTimeUnitsPerMinute);
  return FileTimeToSystemTime(&fileTime, &time) != FALSE;
}

DWORD SystemTimeToMinutes(const SYSTEMTIME& time) {
  FILETIME fileTime{};
  if (!SystemTimeToFileTime(&time, &fileTime)) return 0;
  return FileTimeToMinutes(fileTime);
}

DWORD FileTimeToMinutes(const FILETIME& time) {
  // The division drops seconds: 00:01:59 on the first day gives 1.
  return static_cast<DWORD>(quorix::FileTimeToUnits(time) / FileTimeUnitsPerMinute);
}

DATE MinutesToVariantTime(DWORD minutes) {
  SYSTEMTIME time{};
  DATE variantTime = 0;
  // The 0 returned on failure is also a real variant time, 1899-12-30, and differs from the
  // no-date value.
  if (!MinutesToSystemTime(minutes, time) || !SystemTimeToVariantTime(&time, &variantTime)) return 0;
  return variantTime;
}

bool AddMinutes(SYSTEMTIME& time, LONG minutes) { return MoveBy(time, minutes, FileTimeUnitsPerMinute); }

// A day is exactly 1440 minutes here, so the time of day is kept.
bool AddDays(SYSTEMTIME& time, LONG days) { return MoveBy(time, days, FileTimeUnitsPerDay); }

int CompareTimes(const SYSTEMTIME& first, const SYSTEMTIME& second) {
  // Both start at zero, so two times that fail to convert compare as equal. The day of week plays
  // no part in the conversion.
  FILETIME a{};
  FILETIME b{};
  SystemTimeToFileTime(&first, &a);
  SystemTimeToFileTime(&second, &b);
  return CompareFileTime(&a, &b);
}

void CopyTimeParts(SYSTEMTIME& destination, const SYSTEMTIME& source, int part) {
  // Fields are copied without checking the combined result; the day of week travels with the date
  // so that the two stay in step.
  if (part == CopyTimeOfDay) {
    destination.wHour = source.wHour;
    destination.wMinute = source.wMinute;
    destination.wSecond = source.wSecond;
    destination.wMilliseconds = source.wMilliseconds;
  } else if (part == CopyDate) {
    destination.wYear = source.wYear;
    destination.wMonth = source.wMonth;
    destination.wDayOfWeek = source.wDayOfWeek;
    destination.wDay = source.wDay;
  } else {
    destination = source;
  }
}
