// Yearly clock-change rules and their minute values.
#include "find/dates/zone_rule.h"

#include "find/dates/calendar.h"
#include "find/dates/minute_time.h"

// A platform transition date is reduced to a rule without a year, and that rule is later resolved
// to a minute value for whichever year is asked.
ZoneRule ZoneRuleFromDate(const SYSTEMTIME& date) {
  ZoneRule rule;
  rule.month = date.wMonth;
  rule.week = date.wDay;
  // Wednesday, 3, gives 8; the bound keeps the bit within a WORD.
  rule.weekdayBit = static_cast<WORD>(1u << (date.wDayOfWeek > 6 ? 0 : date.wDayOfWeek));
  rule.hour = date.wHour;
  rule.minute = date.wMinute;
  return rule;
}

DWORD ZoneRuleMinutes(const ZoneRule& rule, WORD year) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = rule.month;
  time.wDay = static_cast<WORD>(NthWeekdayInMonth(year, rule.month, rule.week, rule.weekdayBit));
  time.wHour = rule.hour;
  time.wMinute = rule.minute;
  return SystemTimeToMinutes(time);
}
