// The zone shift between an appointment's time zone and the device's.
#include "find/dates/zone_shift.h"

#include "find/dates/minute_time.h"

namespace {

// Brings the side's minute values to year.
void CacheYear(ZoneShiftSide& side, WORD year) {
  if (!side.hasDaylightSaving || side.cachedYear == year) return;
  side.cachedYear = year;
  side.standardMinutes = ZoneRuleMinutes(side.standardRule, year);
  side.daylightMinutes = ZoneRuleMinutes(side.daylightRule, year);
  if (side.daylightMinutes > side.standardMinutes) side.southern = true;
}

// The side's daylight bias when its clocks are in daylight saving at a wall-clock
// minute of its own zone.
LONG DaylightBiasAt(const ZoneShiftSide& side, DWORD minutes) {
  if (!side.hasDaylightSaving) return 0;
  const bool inDaylightSaving = side.southern
                                    ? minutes < side.standardMinutes || minutes >= side.daylightMinutes
                                    : side.daylightMinutes <= minutes && minutes < side.standardMinutes;
  return inDaylightSaving ? side.daylightBias : 0;
}

// The same at a minute of the side's standard time, which runs on across its clock
// changes: daylight saving starts at the daylight rule (given in standard time) and
// ends at the standard rule (given in daylight time, so the daylight bias earlier).
LONG DaylightBiasAtStandardTime(ZoneShiftSide& side, DWORD standardMinutes) {
  if (!side.hasDaylightSaving) return 0;
  SYSTEMTIME time{};
  MinutesToSystemTime(standardMinutes, time);
  CacheYear(side, time.wYear);
  const DWORD end = side.standardMinutes + static_cast<DWORD>(side.daylightBias);
  const bool inDaylightSaving = side.southern
                                    ? standardMinutes < end || standardMinutes >= side.daylightMinutes
                                    : side.daylightMinutes <= standardMinutes && standardMinutes < end;
  return inDaylightSaving ? side.daylightBias : 0;
}

}  // namespace

ZoneShiftSide ZoneShiftSideFromDates(LONG daylightBias, const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate) {
  ZoneShiftSide side;
  side.hasDaylightSaving = standardDate.wMonth != 0 || daylightDate.wMonth != 0;
  if (side.hasDaylightSaving) {
    side.daylightBias = daylightBias;
    side.standardRule = ZoneRuleFromDate(standardDate);
    side.daylightRule = ZoneRuleFromDate(daylightDate);
  }
  return side;
}

LONG ShiftAt(ZoneShift& shift, DWORD minutes) {
  SYSTEMTIME time{};
  MinutesToSystemTime(minutes, time);
  CacheYear(shift.appointment, time.wYear);
  // The biases come from stored records and may be anything: the sums wrap in 32 bits.
  const auto appointment = static_cast<DWORD>(DaylightBiasAt(shift.appointment, minutes));
  // The device's clocks are asked at the same instant: the minute in the device's
  // standard time that the appointment's minute stands for.
  const DWORD deviceStandard = minutes + static_cast<DWORD>(shift.biasDifference) + appointment;
  const auto device = static_cast<DWORD>(DaylightBiasAtStandardTime(shift.device, deviceStandard));
  return static_cast<LONG>(static_cast<DWORD>(shift.biasDifference) + appointment - device);
}
