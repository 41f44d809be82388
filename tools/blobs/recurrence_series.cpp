// Working out a whole recurrence pattern from a series rule.
#include "tools/blobs/recurrence_series.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "tools/blobs/civil_date.h"

namespace quorix::blobs {

namespace {

// Turns a SeriesRule into a full RecurrenceDescription by walking the calendar day by day.
// DescribeSeries first lets RuleError check the rule, then asks IsSeriesDay about one midnight
// after another from rule.from on, and derives the pattern's fields from the first match, the last
// match and their number. Deleted and changed days are tested with the same IsSeriesDay, so the
// date lists and the pattern agree on what an occurrence is. The functions share no state beyond
// their arguments, and days travel as minute values that are multiples of MinutesPerDay.
constexpr DWORD MaxInterval = 999;
constexpr DWORD AllDays = 0x7F;

bool IsNth(SeriesFrequency frequency) {
  return frequency == SeriesFrequency::MonthlyNth || frequency == SeriesFrequency::YearlyNth;
}
bool IsYearly(SeriesFrequency frequency) {
  return frequency == SeriesFrequency::Yearly || frequency == SeriesFrequency::YearlyNth;
}

// Months between two repetitions of a monthly or yearly series.
DWORD MonthPeriod(const SeriesRule& rule) { return IsYearly(rule.frequency) ? 12 * rule.interval : rule.interval; }

// Goes back 0 to 6 days to the day that begins the week. With firstDow 1 (Monday), a Wednesday
// gives (3 + 7 - 1) % 7 = 2 days. The added 7 keeps the unsigned difference from wrapping.
DWORD WeekStart(const SeriesRule& rule, DWORD day) {
  const DWORD back = (DayOfWeekOfMinutes(day) + 7 - rule.firstDow % 7) % 7;
  return day - back * MinutesPerDay;
}

bool HasDay(DWORD mask, unsigned dayOfWeek) { return (mask >> dayOfWeek) & 1; }

// Whether date is the rule's n-th (or last) day of its month among the days of the mask.
bool IsNthDayOfMonth(const SeriesRule& rule, const CivilDate& date, unsigned dayOfWeek) {
  if (!HasDay(rule.dayMask, dayOfWeek)) return false;
  const unsigned length = DaysInMonth(date.year, date.month);
  // 35 is a multiple of 7 above the largest possible date.day - 1 (30), so the unsigned sum cannot
  // wrap and the remainder is unchanged. For Friday the 10th, (5 + 35 - 9) % 7 = 3: the month
  // began on a Wednesday.
  const unsigned firstDow = (dayOfWeek + 35 - (date.day - 1)) % 7;  // weekday of the month's first day
  unsigned before = 0;  // mask days earlier in the month
  unsigned after = 0;   // and later
  for (unsigned d = 1; d <= length; ++d) {
    if (d == date.day || !HasDay(rule.dayMask, (firstDow + d - 1) % 7)) continue;
    (d < date.day ? before : after) += 1;
  }
  // The mask days are counted together, not per weekday: with Monday to Friday in the mask, week 2
  // is the month's second working day. Week 5 only asks that no mask day follows, so it fits
  // months with four or five of a weekday.
  return rule.week == 5 ? after == 0 : before + 1 == rule.week;
}

// Returns the first reason against the rule, or an empty string. The later arithmetic relies on
// these ranges: an interval of at least 1 keeps the periods used as divisors from being zero, and
// at most 999 keeps their products within a DWORD.
std::string RuleError(const SeriesRule& rule) {
  if (rule.interval < 1 || rule.interval > MaxInterval) return "the interval must be 1 to 999";
  if (rule.firstDow > 6) return "the first day of the week must be 0 (Sunday) to 6 (Saturday)";
  if (rule.until && rule.count) return "give the last day or the number of occurrences, not both";
  if (rule.count && (*rule.count < 1 || *rule.count > 999)) return "the number of occurrences must be 1 to 999";
  if (rule.until && *rule.until < rule.from) return "the last day lies before the first";
  if (rule.endOffset < rule.startOffset) return "an occurrence must not end before it starts";
  if ((rule.frequency == SeriesFrequency::Weekly || IsNth(rule.frequency)) &&
      (rule.dayMask == 0 || (rule.dayMask & ~AllDays) != 0)) {
    return "name at least one day of the week";
  }
  if (IsNth(rule.frequency) && (rule.week < 1 || rule.week > 5)) return "the week must be 1 to 4, or 5 for the last";
  if ((rule.frequency == SeriesFrequency::Monthly || rule.frequency == SeriesFrequency::Yearly) &&
      (rule.dayOfMonth < 1 || rule.dayOfMonth > 31)) {
    return "the day of the month must be 1 to 31";
  }
  return {};
}

std::string DayText(DWORD day) {
  const CivilDate date = DateOfMinutes(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year, date.month, date.day);
  return text;
}

}  // namespace

bool IsSeriesDay(const SeriesRule& rule, DWORD day) {
  // Days before rule.from must be ruled out first, because the unsigned differences below would
  // wrap.
  if (day < rule.from || day % MinutesPerDay != 0 || rule.interval == 0) return false;
  const CivilDate date = DateOfMinutes(day);
  const unsigned dayOfWeek = DayOfWeekOfMinutes(day);
  switch (rule.frequency) {
    case SeriesFrequency::Daily:
      return (day - rule.from) / MinutesPerDay % rule.interval == 0;
    case SeriesFrequency::Weekly:
      // Counts weeks between week starts rather than days from rule.from, so every mask day of an
      // active week matches. With interval 2, Monday weeks and a series from a Wednesday, that
      // week's Friday is 0 weeks away and fits, the next Monday is 1 away and does not.
      return HasDay(rule.dayMask, dayOfWeek) &&
             (WeekStart(rule, day) - WeekStart(rule, rule.from)) / MinutesPerWeek % rule.interval == 0;
    default:
      break;
  }
  // A yearly period is a multiple of 12 months, so this test also holds yearly series to the month
  // of rule.from.
  if ((MonthIndex(date) - MonthIndex(DateOfMinutes(rule.from))) % MonthPeriod(rule) != 0) return false;
  if (IsNth(rule.frequency)) return IsNthDayOfMonth(rule, date, dayOfWeek);
  return date.day == std::min(rule.dayOfMonth, DaysInMonth(date.year, date.month));
}

// Works on a local copy, so description is untouched when this returns false; on success error is
// left empty.
bool DescribeSeries(const SeriesRule& rule, const std::vector<DWORD>& deletedDays,
                    std::vector<ExceptionDescription> exceptions, RecurrenceDescription& description,
                    std::string& error) {
  error = RuleError(rule);
  if (!error.empty()) return false;
  if (rule.from % MinutesPerDay != 0) {
    error = "the series must begin at a midnight";
    return false;
  }

  // The occurrences from the first day on, up to the stated end (or the first
  // one alone for a series that never ends).
  const DWORD lastDay = NeverEndingEndDate - NeverEndingEndDate % MinutesPerDay;
  // The cap also bounds the search when only a count is given, and it lies far enough below the
  // DWORD limit that the loop's day cannot wrap.
  const DWORD lastPossible = std::min(rule.until.value_or(lastDay), lastDay);
  std::optional<DWORD> first;
  DWORD last = 0;
  DWORD occurrences = 0;
  for (DWORD day = rule.from; day <= lastPossible; day += MinutesPerDay) {
    if (!IsSeriesDay(rule, day)) continue;
    if (!first) first = day;
    last = day;
    ++occurrences;
    // A count ends the walk at its last occurrence and an endless series at its first; with until
    // alone the walk runs on to lastPossible.
    if (rule.count ? occurrences == *rule.count : !rule.until) break;
  }
  if (!first) {
    error = "the series has no occurrence";
    return false;
  }
  if (rule.count && occurrences < *rule.count) {
    error = "the occurrences run past the last day the format can hold (4500-12-31)";
    return false;
  }

  RecurrenceDescription out;
  switch (rule.frequency) {
    case SeriesFrequency::Daily:
      out.recurFrequency = RecurFrequencyDaily;
      out.patternType = PatternTypeDay;
      out.period = rule.interval * MinutesPerDay;
      // The remainder places the series within its cycle: with a three-day period, a first
      // occurrence on day 10 gives 10 % 3 = 1 day, or 1440.
      out.firstDateTime = *first % out.period;
      break;
    case SeriesFrequency::Weekly:
      out.recurFrequency = RecurFrequencyWeekly;
      out.patternType = PatternTypeWeek;
      out.period = rule.interval;
      out.dayMask = rule.dayMask;
      // Measured from the week's start, not from the occurrence, since the period counts whole
      // weeks.
      out.firstDateTime = WeekStart(rule, *first) % (rule.interval * MinutesPerWeek);
      break;
    default: {
      out.recurFrequency = IsYearly(rule.frequency) ? RecurFrequencyYearly : RecurFrequencyMonthly;
      out.patternType = IsNth(rule.frequency) ? PatternTypeMonthNth : PatternTypeMonth;
      out.period = MonthPeriod(rule);
      out.dayOfMonth = rule.dayOfMonth;
      out.dayMask = rule.dayMask;
      out.nth = rule.week;
      // The first day of the month as many months after January 1601 as the
      // first occurrence's month lies past a whole number of periods.
      const auto months = static_cast<DWORD>(MonthIndex(DateOfMinutes(*first)) % out.period);
      // A remainder of 16 months in a two-year series (period 24) gives 1601 + 1 and 16 % 12 + 1 =
      // 5, so May 1602.
      const CivilDate month{1601 + static_cast<int>(months / 12), months % 12 + 1, 1};
      out.firstDateTime = MidnightMinutes(month).value_or(0);
      break;
    }
  }
  out.firstDow = rule.firstDow;
  out.startDate = *first;
  out.startTimeOffset = rule.startOffset;
  out.endTimeOffset = rule.endOffset;
  if (rule.count) {
    out.endType = EndTypeAfterOccurrences;
    out.occurrenceCount = *rule.count;
    out.endDate = last;
  } else if (rule.until) {
    out.endType = EndTypeAfterDate;
    out.occurrenceCount = occurrences;
    // The last occurrence's day, which may lie before rule.until: Mondays until a Friday end on
    // that week's Monday.
    out.endDate = last;
  } else {
    out.endType = EndTypeNever;
    out.occurrenceCount = NeverEndingOccurrenceCount;
    out.endDate = NeverEndingEndDate;
  }

  // Deleted and changed occurrences must be days of the series, each named once;
  // the published lists are sorted.
  std::set<DWORD> named;
  // Checks one named day and records it. The upper limit is skipped for an endless series, where
  // last is merely the first occurrence.
  const auto take = [&](DWORD day, const char* what) {
    if (day % MinutesPerDay != 0 || day < *first || (out.endType != EndTypeNever && day > last) ||
        !IsSeriesDay(rule, day)) {
      error = std::string("the ") + what + " day " + DayText(day) + " is not an occurrence of the series";
      return false;
    }
    if (!named.insert(day).second) {
      error = "the day " + DayText(day) + " is deleted or changed more than once";
      return false;
    }
    // Changed occurrences pass through here too, so their original days join the deleted ones.
    out.deletedDates.push_back(day);
    return true;
  };
  for (const DWORD day : deletedDays) {
    if (!take(day, "deleted")) return false;
  }
  for (const ExceptionDescription& exception : exceptions) {
    // The comparison comes first so that the subtraction cannot wrap. When it fails, take has not
    // run and error is still empty, which is how the next line tells the two failures apart.
    if (exception.originalStart < rule.startOffset || !take(exception.originalStart - rule.startOffset, "changed")) {
      if (error.empty()) error = "a changed occurrence's original start lies before the series";
      return false;
    }
    // An occurrence moved from Monday to Tuesday 23:30 thus puts Monday in deletedDates and
    // Tuesday's midnight in modifiedDates.
    out.modifiedDates.push_back(exception.start - exception.start % MinutesPerDay);
  }
  std::sort(out.deletedDates.begin(), out.deletedDates.end());
  std::sort(out.modifiedDates.begin(), out.modifiedDates.end());
  out.exceptions = std::move(exceptions);
  description = std::move(out);
  return true;
}

}  // namespace quorix::blobs
