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
  firstReferenceTransition = ZoneRuleMinutes(FirstReferenceRule, year);
  secondReferenceTransition = ZoneRuleMinutes(SecondReferenceRule, year);
  const DWORD standard = ZoneRuleMinutes(standardRule, year);
  const DWORD daylight = ZoneRuleMinutes(daylightRule, year);
  southern = MinuteBefore(standard, daylight);
  if (southern) {
    daylightEnd = AddBias(standard, bias) + (MinuteBefore(standard, secondReferenceTransition) ? 0 : 60);
    daylightStart = AddBias(daylight, bias) -
                    (MinuteBefore(daylight, firstReferenceTransition) ? static_cast<DWORD>(daylightBias) : 0);
  } else {
    daylightStart = AddBias(daylight, bias) -
                    (MinuteBefore(daylight, secondReferenceTransition) ? static_cast<DWORD>(daylightBias) : 0);
    daylightEnd = AddBias(standard, bias) + (MinuteBefore(standard, firstReferenceTransition) ? 60 : 0);
  }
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
  const LONG offset = ZoneOffsetAt(zone, start);
  const int turningHour = offset < -720 ? 11 : (offset >= 720 ? 13 : 12);
  SYSTEMTIME time{};
  if (!FileTimeToSystemTime(&start, &time)) return NoDateVariantTime;
  AddMinutes(time, time.wHour < turningHour ? -60 * time.wHour : 60 * (24 - time.wHour));
  DATE date = 0;
  return SystemTimeToVariantTime(&time, &date) ? date : NoDateVariantTime;
}
