// Filling the shift between an appointment's own time zone and the device's from
// the appointment's time-zone data (the published 48-byte time-zone structure:
// bias, standard bias, daylight bias, then the standard and the daylight
// transition dates, each after a year word) and the device's zone.
#pragma once

#include "find/dates/zone_shift.h"
#include "platform/types.h"

// The size of the time-zone data that is read; the structure's last 4 bytes
// (the daylight date's second and milliseconds) are not needed.
inline constexpr DWORD TimeZoneDataReadLength = 44;

// Fills both sides and the bias difference. False when the data is missing or
// shorter than 44 bytes, or when the platform cannot give the device's zone; the
// shift's contents are then not to be used (only its southern flags are cleared).
bool FillZoneShift(ZoneShift& shift, const BYTE* blob, DWORD length);
