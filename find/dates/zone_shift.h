// The shift between an appointment's own time zone and the device's: how many
// minutes to add to a minute value in the appointment's zone to get device local
// time. Each side keeps its rules and, once used, the minute values of its
// transitions for one year (in that zone's local time).
#pragma once

#include "find/dates/zone_rule.h"
#include "platform/types.h"

struct ZoneShiftSide {
  bool hasDaylightSaving = false;
  LONG daylightBias = 0;  // minutes
  ZoneRule standardRule;
  ZoneRule daylightRule;
  WORD cachedYear = 0;  // 0 when filled: the first use computes the minute values
  DWORD standardMinutes = 0;
  DWORD daylightMinutes = 0;
  bool southern = false;  // set once the daylight value is found later than the standard one; never cleared
};

struct ZoneShift {
  ZoneShiftSide appointment;
  ZoneShiftSide device;
  LONG biasDifference = 0;  // the appointment zone's bias minus the device's
};

// One side from a zone's daylight bias and its platform transition dates: it has
// daylight saving when either date has a month; otherwise rules and bias are 0.
// The cached year is 0 and southern is clear.
ZoneShiftSide ZoneShiftSideFromDates(LONG daylightBias, const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate);

// Minutes to add to a minute value in the appointment's zone to get device local
// time: the bias difference, plus the appointment's daylight bias when m lies in
// its daylight saving, minus the device's when the device is in daylight saving at
// the same instant.
LONG ShiftAt(ZoneShift& shift, DWORD minutes);
