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

}  // namespace quorix::device_tool
