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

LONG DaylightBiasAt(const ZoneShiftSide& side, DWORD minutes) {
  if (!side.hasDaylightSaving) return 0;
  const bool inDaylightSaving = side.southern
                                    ? minutes < side.standardMinutes || minutes >= side.daylightMinutes
                                    : side.daylightMinutes <= minutes && minutes < side.standardMinutes;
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
  CacheYear(shift.device, time.wYear);
  // The biases come from stored records and may be anything: the sum wraps in 32 bits.
  const auto appointment = static_cast<DWORD>(DaylightBiasAt(shift.appointment, minutes));
  const auto device = static_cast<DWORD>(DaylightBiasAt(shift.device, minutes));
  return static_cast<LONG>(static_cast<DWORD>(shift.biasDifference) + appointment - device);
}
