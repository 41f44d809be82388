// One yearly clock change of a time zone (a standard or daylight rule): month,
// week of the month (1 to 4, 5 the last), weekday bit, hour and minute, and the
// minute value at which it falls in a given year.
#pragma once

#include "platform/types.h"

struct ZoneRule {
  WORD month = 0;  // 0: no rule
  WORD week = 0;
  WORD weekdayBit = 0;  // 1 << day of week
  WORD hour = 0;
  WORD minute = 0;
};

// The rule of a platform transition date (wMonth, wDay as the week, wDayOfWeek,
// wHour, wMinute). A day of week above 6 counts as Sunday.
ZoneRule ZoneRuleFromDate(const SYSTEMTIME& date);

// The minute value, in the zone's own local time, of the rule's day in the year
// (NthWeekdayInMonth) at its hour and minute; 0 when that is no valid date.
DWORD ZoneRuleMinutes(const ZoneRule& rule, WORD year);
