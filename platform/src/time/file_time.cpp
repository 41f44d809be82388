// Conversions between FILETIME, SYSTEMTIME and variant time.
#include "platform/file_time.h"

#include <cmath>
#include <cstdint>

#include "platform/errors.h"
#include "time/civil_date.h"

namespace {

using namespace quorix::civil;

// Converts by way of a day number plus the time within the day. FILETIME counts 100-nanosecond
// units from 1601, while variant time counts days from 1899-12-30 with the time as a fraction.
// Input is checked before the output is written, so a failed conversion leaves the caller's
// structure as it was. The FILETIME conversions also set the last error; the variant ones just
// return FALSE.
constexpr std::int64_t SecondsPerDay = 86'400;
// The largest signed 64-bit value; a greater count would turn negative in the signed arithmetic
// below.
constexpr ULONGLONG MaxFileTimeUnits = 0x7FFF'FFFF'FFFF'FFFFull;
// The variant time range: 0100-01-01 00:00:00 up to (not including) 10000-01-01.
constexpr double MinVariantTime = static_cast<double>(DaysFromCivil(100, 1, 1) - VariantEpochDay);
constexpr double VariantTimeLimit = static_cast<double>(DaysFromCivil(10000, 1, 1) - VariantEpochDay);

// February 29 passes in 2000 but not in 1900. The day of the week is not checked.
bool IsValidDate(const SYSTEMTIME& time) {
  return time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 && time.wDay <= DaysInMonth(time.wYear, time.wMonth);
}

bool IsValidTimeOfDay(const SYSTEMTIME& time) {
  return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// Fills the date fields (with the day of the week) of a day number.
void SetDateFromDays(std::int64_t days, SYSTEMTIME& time) {
  const CivilDate date = CivilFromDays(days);
  time.wYear = static_cast<WORD>(date.year);
  time.wMonth = static_cast<WORD>(date.month);
  time.wDay = static_cast<WORD>(date.day);
  time.wDayOfWeek = static_cast<WORD>(WeekdayFromDays(days));
}

// The date must have passed IsValidDate, as DaysFromCivil does no checking.
std::int64_t DaysOf(const SYSTEMTIME& time) { return DaysFromCivil(time.wYear, time.wMonth, time.wDay); }

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime || quorix::FileTimeToUnits(*fileTime) > MaxFileTimeUnits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto units = static_cast<std::int64_t>(quorix::FileTimeToUnits(*fileTime));
  std::int64_t rest = units % FileTimeUnitsPerDay;
  SYSTEMTIME result{};
  // For 1,296,000,000,000 units, a day and a half, the quotient is day 1 and the rest gives hour
  // 12: 1601-01-02 12:00.
  SetDateFromDays(FileTimeEpochDay + units / FileTimeUnitsPerDay, result);
  result.wHour = static_cast<WORD>(rest / (3600 * FileTimeUnitsPerSecond));
  rest %= 3600 * FileTimeUnitsPerSecond;
  result.wMinute = static_cast<WORD>(rest / (60 * FileTimeUnitsPerSecond));
  rest %= 60 * FileTimeUnitsPerSecond;
  result.wSecond = static_cast<WORD>(rest / FileTimeUnitsPerSecond);
  // A millisecond is 10,000 units; anything finer is cut off.
  result.wMilliseconds = static_cast<WORD>(rest % FileTimeUnitsPerSecond / 10'000);
  *systemTime = result;
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  // Starting at 1601 keeps the unit count from going negative, and the upper year keeps it within
  // 63 bits.
  if (!systemTime || !fileTime || systemTime->wYear < 1601 || systemTime->wYear > 30827 || !IsValidDate(*systemTime) ||
      !IsValidTimeOfDay(*systemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::int64_t seconds = (DaysOf(*systemTime) - FileTimeEpochDay) * SecondsPerDay + systemTime->wHour * 3600 +
                               systemTime->wMinute * 60 + systemTime->wSecond;
  const std::int64_t units = seconds * FileTimeUnitsPerSecond + systemTime->wMilliseconds * 10'000;
  *fileTime = quorix::UnitsToFileTime(static_cast<ULONGLONG>(units));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const ULONGLONG a = quorix::FileTimeToUnits(*first);
  const ULONGLONG b = quorix::FileTimeToUnits(*second);
  // Compares instead of subtracting, since a 64-bit difference may not fit a LONG.
  return a < b ? -1 : (a > b ? 1 : 0);
}

INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime) {
  if (!systemTime || !variantTime || systemTime->wYear < 100 || systemTime->wYear > 9999 || !IsValidDate(*systemTime) ||
      !IsValidTimeOfDay(*systemTime)) {
    return FALSE;
  }
  // Before the epoch the fraction is subtracted, because its size alone carries the time:
  // 1899-12-29 06:00 is day -1 and becomes -1.25, not -0.75. Milliseconds are checked but not
  // carried over.
  const auto day = static_cast<double>(DaysOf(*systemTime) - VariantEpochDay);
  const double fraction =
      static_cast<double>(systemTime->wHour * 3600 + systemTime->wMinute * 60 + systemTime->wSecond) / SecondsPerDay;
  *variantTime = day < 0 ? day - fraction : day + fraction;
  return TRUE;
}

INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime) {
  // The first valid day may carry a time, which makes its value smaller, so the bound lies one day
  // lower. NaN needs its own test because it fails every comparison.
  if (!systemTime || std::isnan(variantTime) || variantTime <= MinVariantTime - 1.0 || variantTime >= VariantTimeLimit) {
    return FALSE;
  }
  // The integer part is the day whatever the sign; the fraction's magnitude is the time.
  const double wholeDays = std::trunc(variantTime);
  auto seconds = static_cast<std::int64_t>(std::floor(std::fabs(variantTime - wholeDays) * SecondsPerDay + 0.5));
  std::int64_t days = static_cast<std::int64_t>(wholeDays) + VariantEpochDay;
  // Rounding to whole seconds can reach a full day: 2.999999 gives 86400 seconds, which becomes
  // 00:00:00 on day 3.
  if (seconds >= SecondsPerDay) {
    seconds -= SecondsPerDay;
    ++days;
  }
  // Checked again because that carry can step past the last day of 9999.
  if (days < DaysFromCivil(100, 1, 1) || days >= DaysFromCivil(10000, 1, 1)) return FALSE;
  SYSTEMTIME result{};
  SetDateFromDays(days, result);
  result.wHour = static_cast<WORD>(seconds / 3600);
  result.wMinute = static_cast<WORD>(seconds / 60 % 60);
  result.wSecond = static_cast<WORD>(seconds % 60);
  *systemTime = result;
  return TRUE;
}
