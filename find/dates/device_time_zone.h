// The device's time zone as the find tool uses it to show stored UTC times in
// local time: loaded from the platform, with the daylight-saving window of one year
// at a time computed on demand.
//
//   DeviceTimeZone zone;
//   zone.Load();
//   DATE shown = UtcToLocalDate(zone, start);
//
// A DeviceTimeZone is made on the caller's stack for one conversion or one result
// and loaded afresh each time, so a change of the device's zone applies to the
// next result.
#pragma once

#include "find/dates/calendar.h"
#include "find/dates/zone_rule.h"
#include "platform/types.h"

struct DeviceTimeZone {
  bool hasDaylightSaving = false;  // the standard or the daylight date has a month
  DWORD platformAnswer = 0;        // what GetTimeZoneInformation returned
  LONG bias = 0;                   // minutes; UTC = local + bias (+ daylight bias in daylight saving)
  LONG standardBias = 0;           // kept, not used
  LONG daylightBias = 0;
  WORD cachedYear = 0;  // the year the minute values below belong to; 0: none yet
  ZoneRule standardRule;
  ZoneRule daylightRule;
  DWORD daylightStart = 0;  // UTC minute values of the cached year's window
  DWORD daylightEnd = 0;
  bool southern = false;  // daylight saving spans the turn of the year

  // Fills the zone from GetTimeZoneInformation. When the platform cannot answer,
  // the zone is UTC without daylight saving.
  void Load();

  // Computes the daylight-saving window of year (UTC: from the daylight rule's
  // local standard time to the standard rule's local daylight time) and makes it
  // the cached year.
  void ComputeWindow(WORD year);

  // Whether daylight saving is in force at a UTC minute value, by the window of the
  // cached year.
  bool InDaylightSaving(DWORD utcMinutes) const;

  // The same at a UTC FILETIME, first computing the window of its year when needed.
  bool InDaylightSavingAt(const FILETIME& utc);
};

// The minutes to add to local time to get UTC at that instant.
LONG ZoneOffsetAt(DeviceTimeZone& zone, const FILETIME& utc);

// The variant time of the device local time of a UTC FILETIME (to the minute).
DATE UtcToLocalDate(DeviceTimeZone& zone, const FILETIME& utc);

// The variant time of the calendar day an all-day start stands for: the UTC start
// moved to the nearest midnight, so that an all-day start stored as local midnight
// in UTC lands on the midnight of its own day. The turning hour is 12; 13 for
// offsets of 720 minutes and more; for offsets below -720 it is the UTC hour of
// local midnight ((1440 + offset) / 60: 11 at UTC+13, 10 at UTC+14). The no-date
// value when the FILETIME cannot be converted.
DATE AllDayDate(DeviceTimeZone& zone, const FILETIME& start);
