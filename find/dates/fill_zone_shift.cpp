// The zone shift of an appointment, from its time-zone data and the device's zone.
#include "find/dates/fill_zone_shift.h"

#include "platform/time_zone.h"

namespace {

// Field offsets in the time-zone data.
constexpr DWORD BiasOffset = 0;
constexpr DWORD DaylightBiasOffset = 8;
constexpr DWORD StandardDateOffset = 14;
constexpr DWORD DaylightDateOffset = 32;

// Little-endian reads; the caller has checked that the data holds them.
WORD WordAt(const BYTE* data, DWORD offset) { return static_cast<WORD>(data[offset] | (data[offset + 1] << 8)); }

LONG LongAt(const BYTE* data, DWORD offset) {
  return static_cast<LONG>(static_cast<DWORD>(WordAt(data, offset)) |
                           (static_cast<DWORD>(WordAt(data, offset + 2)) << 16));
}

// The parts of a stored transition date that make its rule: month, day of week,
// week (the day field), hour and minute.
SYSTEMTIME TransitionDateAt(const BYTE* data, DWORD offset) {
  SYSTEMTIME date{};
  date.wMonth = WordAt(data, offset + 2);
  date.wDayOfWeek = WordAt(data, offset + 4);
  date.wDay = WordAt(data, offset + 6);
  date.wHour = WordAt(data, offset + 8);
  date.wMinute = WordAt(data, offset + 10);
  return date;
}

}  // namespace

bool FillZoneShift(ZoneShift& shift, const BYTE* blob, DWORD length) {
  shift.appointment.southern = false;
  shift.device.southern = false;
  if (!blob || length < TimeZoneDataReadLength) return false;

  shift.appointment =
      ZoneShiftSideFromDates(LongAt(blob, DaylightBiasOffset), TransitionDateAt(blob, StandardDateOffset),
                             TransitionDateAt(blob, DaylightDateOffset));

  TIME_ZONE_INFORMATION device{};
  if (GetTimeZoneInformation(&device) == TIME_ZONE_ID_INVALID) return false;
  shift.device = ZoneShiftSideFromDates(device.DaylightBias, device.StandardDate, device.DaylightDate);

  // The bias comes from a record and may be anything: the difference wraps
  // instead of overflowing.
  shift.biasDifference =
      static_cast<LONG>(static_cast<DWORD>(LongAt(blob, BiasOffset)) - static_cast<DWORD>(device.Bias));
  return true;
}
