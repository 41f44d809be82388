// The device time zone: loading it from the platform, the yearly daylight-saving
// window, and UTC to local conversions with it.
#include "find/dates/device_time_zone.h"

#include "find/dates/minute_time.h"
#include "platform/file_time.h"
#include "platform/time_zone.h"

namespace {

// a < b, on the signed difference of two minute values.
bool MinuteBefore(DWORD a, DWORD b) { return static_cast<LONG>(a - b) < 0; }

DWORD AddBias(DWORD minutes, LONG bias) { return minutes + static_cast<DWORD>(bias); }

// The UTC hour from which an all-day start belongs to the next day. Local midnight
// falls at UTC hour -offset / 60 of the day before in zones east of UTC+12 (11:00
// at UTC+13, 10:00 at UTC+14 and at UTC+13:45); elsewhere noon UTC divides the days.
int TurningHour(LONG offset) {
  if (offset >= 720) return 13;
  if (offset >= -720) return 12;
  if (offset <= -1440) return 0;  // no zone lies that far east; a stored bias may say so
  return (1440 + offset) / 60;
}

}  // namespace

void DeviceTimeZone::Load() {
  *this = DeviceTimeZone{};
  TIME_ZONE_INFORMATION information{};
  platformAnswer = GetTimeZoneInformation(&information);
  bias = information.Bias;
  standardBias = information.StandardBias;
  daylightBias = information.DaylightBias;
  hasDaylightSaving = information.StandardDate.wMonth != 0 || information.DaylightDate.wMonth != 0;
  if (hasDaylightSaving) {
    standardRule = ZoneRuleFromDate(information.StandardDate);
    daylightRule = ZoneRuleFromDate(information.DaylightDate);
  }
}

void DeviceTimeZone::ComputeWindow(WORD year) {
  cachedYear = year;
  // The daylight rule gives the change in local standard time, the standard rule in
  // local daylight time: each becomes UTC with the bias in force just before it.
  const DWORD standard = ZoneRuleMinutes(standardRule, year);
  const DWORD daylight = ZoneRuleMinutes(daylightRule, year);
  southern = MinuteBefore(standard, daylight);
  daylightStart = AddBias(daylight, bias);
  daylightEnd = AddBias(AddBias(standard, bias), daylightBias);
}

bool DeviceTimeZone::InDaylightSaving(DWORD utcMinutes) const {
  if (!hasDaylightSaving) return false;
  const bool afterStart = !MinuteBefore(utcMinutes, daylightStart);
  const bool beforeEnd = MinuteBefore(utcMinutes, daylightEnd);
  return southern ? beforeEnd || afterStart : afterStart && beforeEnd;
}

bool DeviceTimeZone::InDaylightSavingAt(const FILETIME& utc) {
  if (!hasDaylightSaving) return false;
  SYSTEMTIME time{};
  if (FileTimeToSystemTime(&utc, &time) && time.wYear != cachedYear) ComputeWindow(time.wYear);
  return InDaylightSaving(FileTimeToMinutes(utc));
}

LONG ZoneOffsetAt(DeviceTimeZone& zone, const FILETIME& utc) {
  // 32-bit arithmetic that wraps, as the minute values do, whatever the platform's biases.
  const LONG daylightBias = zone.InDaylightSavingAt(utc) ? zone.daylightBias : 0;
  return static_cast<LONG>(AddBias(static_cast<DWORD>(zone.bias), daylightBias));
}

DATE UtcToLocalDate(DeviceTimeZone& zone, const FILETIME& utc) {
  const DWORD minutes = FileTimeToMinutes(utc) - static_cast<DWORD>(ZoneOffsetAt(zone, utc));
  return MinutesToVariantTime(minutes);
}

DATE AllDayDate(DeviceTimeZone& zone, const FILETIME& start) {
  const int turningHour = TurningHour(ZoneOffsetAt(zone, start));
  SYSTEMTIME time{};
  if (!FileTimeToSystemTime(&start, &time)) return NoDateVariantTime;
  AddMinutes(time, time.wHour < turningHour ? -60 * time.wHour : 60 * (24 - time.wHour));
  DATE date = 0;
  return SystemTimeToVariantTime(&time, &date) ? date : NoDateVariantTime;
}
