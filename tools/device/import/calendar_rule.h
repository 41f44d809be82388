// An iCalendar RRULE as the device's recurrence pattern can hold it: daily,
// weekly on some days, monthly or yearly on one day of the month, or on the n-th
// (or last) of some weekdays, every 1 to 999 periods, ending never, on a day or
// after a number of occurrences. Anything else (hourly and finer rules, several
// days of the month, several positions, week numbers, days of the year, RSCALE)
// has no such form; the importer expands those into single appointments.
#pragma once

#include <libical/ical.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/blobs/recurrence_series.h"

namespace quorix::device_tool {

struct SeriesStart {
  DWORD day = 0;            // midnight of the first occurrence's day, wall clock of the series' zone
  int month = 1;            // and its month
  DWORD startOffset = 0;    // minutes from midnight to an occurrence's start
  DWORD endOffset = 0;      // and to its end
};

// The series rule, or nothing with the reason in whyNot. untilDay is the
// midnight of the last day an occurrence may fall on (already in the series'
// wall clock), when the rule has an UNTIL.
std::optional<blobs::SeriesRule> SeriesRuleOf(const icalrecurrencetype& recur, const SeriesStart& start,
                                              std::optional<DWORD> untilDay, std::string& whyNot);

// The occurrences of a rule as libical's iterator gives them, on the series' own
// clock: start (a floating date-time or a date) first, as iCalendar always counts
// it, then the rule's occurrences up to its COUNT, its UNTIL (a time on the same
// clock), at most limit in all and none later than the span. The iterator is
// handed the span as its end, so that a rule that never gives a value (30 February,
// every minute) stops there instead of searching on; a rule finer than daily gets
// a shorter span, as the iterator visits every second or minute on its way.
struct RuleWalk {
  std::vector<icaltimetype> times;
  bool cut = false;      // the limit or the span ended the walk before the rule's own end
  std::string within;    // the span, for reports ("5 years", "11 days")
  bool unreadable = false;  // libical refused the rule
};
RuleWalk WalkRule(icalrecurrencetype recur, icaltimetype start, std::optional<icaltimetype> until, int limit,
                  int years);

}  // namespace quorix::device_tool
