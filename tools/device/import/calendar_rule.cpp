// Mapping an RRULE onto the device's recurrence pattern.
#include "calendar_rule.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tools/blobs/civil_date.h"

namespace quorix::device_tool {
namespace {

constexpr short ListEnd = ICAL_RECURRENCE_ARRAY_MAX;

template <std::size_t N>
std::vector<short> Values(const short (&list)[N]) {
  std::vector<short> values;
  for (std::size_t i = 0; i < N && list[i] != ListEnd; ++i) values.push_back(list[i]);
  return values;
}

struct IteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

// The steps the iterator may take for a rule finer than daily: it looks at every
// second (or minute, hour) of the span, about a million a second, so a walk takes at most a fraction of one.
constexpr std::int64_t StepBudget = 300'000;

// The minutes one step of a rule takes; nothing for daily and coarser rules.
std::optional<std::int64_t> StepMinutes(const icalrecurrencetype& recur) {
  const std::int64_t interval = std::max<std::int64_t>(recur.interval, 1);
  switch (recur.freq) {
    case ICAL_SECONDLY_RECURRENCE:
      return std::max<std::int64_t>(interval / 60, 1);
    case ICAL_MINUTELY_RECURRENCE:
      return interval;
    case ICAL_HOURLY_RECURRENCE:
      return 60 * interval;
    default:
      return std::nullopt;
  }
}

// A time moved by minutes on its own clock.
icaltimetype Later(icaltimetype time, std::int64_t minutes) {
  icaltime_adjust(&time, static_cast<int>(minutes / blobs::MinutesPerDay), 0, static_cast<int>(minutes % blobs::MinutesPerDay), 0);
  return time;
}

// 0 Sunday to 6 Saturday from libical's weekday (1 Sunday to 7 Saturday).
unsigned DayIndex(icalrecurrencetype_weekday day) { return static_cast<unsigned>(day) - 1; }

}  // namespace

std::optional<blobs::SeriesRule> SeriesRuleOf(const icalrecurrencetype& recur, const SeriesStart& start,
                                              std::optional<DWORD> untilDay, std::string& whyNot) {
  using blobs::SeriesFrequency;
  blobs::SeriesRule rule;
  rule.from = start.day;
  rule.startOffset = start.startOffset;
  rule.endOffset = start.endOffset;
  rule.firstDow = recur.week_start == ICAL_NO_WEEKDAY ? 1 : DayIndex(recur.week_start);
  if (recur.interval < 1 || recur.interval > 999) {
    whyNot = "an interval of " + std::to_string(recur.interval) + " (the device holds 1 to 999)";
    return std::nullopt;
  }
  rule.interval = static_cast<DWORD>(recur.interval);
  if (recur.rscale && *recur.rscale) {
    whyNot = std::string("another calendar (RSCALE=") + recur.rscale + ")";
    return std::nullopt;
  }
  if (!Values(recur.by_second).empty() || !Values(recur.by_minute).empty() || !Values(recur.by_hour).empty()) {
    whyNot = "times of day in the rule (BYHOUR, BYMINUTE or BYSECOND)";
    return std::nullopt;
  }
  if (!Values(recur.by_year_day).empty() || !Values(recur.by_week_no).empty()) {
    whyNot = "days of the year or week numbers (BYYEARDAY, BYWEEKNO)";
    return std::nullopt;
  }
  const std::vector<short> days = Values(recur.by_day);
  const std::vector<short> monthDays = Values(recur.by_month_day);
  const std::vector<short> months = Values(recur.by_month);
  const std::vector<short> positions = Values(recur.by_set_pos);

  // The weekdays of BYDAY with their position (0: none given). The device's
  // "n-th of these weekdays" is one day a month, so it holds a position written on
  // a single weekday only: 1MO,1TU is two days a month (BYSETPOS=1 with MO,TU is one).
  DWORD mask = 0;
  int position = 0;
  bool positioned = false;
  for (std::size_t i = 0; i < days.size(); ++i) {
    position = icalrecurrencetype_day_position(days[i]);
    positioned = positioned || position != 0;
    mask |= 1u << DayIndex(icalrecurrencetype_day_day_of_week(days[i]));
  }
  if (positioned && days.size() > 1) {
    whyNot = "a position on each of several weekdays (BYDAY)";
    return std::nullopt;
  }
  if (positions.size() > 1) {
    whyNot = "several positions (BYSETPOS)";
    return std::nullopt;
  }
  if (!positions.empty()) {
    if (position != 0 || days.empty()) {
      whyNot = "BYSETPOS without plain weekdays";
      return std::nullopt;
    }
    position = positions[0];
  }
  if (position != 0 && !(position >= 1 && position <= 4) && position != -1) {
    whyNot = "position " + std::to_string(position) + " of a weekday (the device holds 1st to 4th and last)";
    return std::nullopt;
  }
  const DWORD week = position == -1 ? 5 : static_cast<DWORD>(position);

  switch (recur.freq) {
    case ICAL_DAILY_RECURRENCE:
      if (!monthDays.empty() || !months.empty() || position != 0) {
        whyNot = "a daily rule limited to some days of the month or months";
        return std::nullopt;
      }
      if (!days.empty()) {
        if (rule.interval != 1) {
          whyNot = "a daily rule every few days limited to weekdays";
          return std::nullopt;
        }
        rule.frequency = SeriesFrequency::Weekly;  // every day of the listed weekdays
        rule.dayMask = mask;
      } else {
        rule.frequency = SeriesFrequency::Daily;
      }
      break;
    case ICAL_WEEKLY_RECURRENCE:
      if (!monthDays.empty() || !months.empty() || position != 0) {
        whyNot = "a weekly rule limited to days of the month or months";
        return std::nullopt;
      }
      rule.frequency = SeriesFrequency::Weekly;
      rule.dayMask = days.empty() ? 1u << blobs::DayOfWeekOfMinutes(start.day) : mask;
      break;
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
      const bool yearly = recur.freq == ICAL_YEARLY_RECURRENCE;
      if (!yearly && !months.empty()) {
        whyNot = "a monthly rule limited to some months";
        return std::nullopt;
      }
      if (yearly && (months.size() > 1 || (months.size() == 1 && months[0] != start.month))) {
        whyNot = "a yearly rule in other months than the first occurrence's";
        return std::nullopt;
      }
      if (!days.empty()) {
        if (!monthDays.empty() || position == 0) {
          whyNot = "weekdays without a position in a monthly or yearly rule";
          return std::nullopt;
        }
        // A yearly rule without BYMONTH counts the weekday within the whole year
        // (3SU is the year's third Sunday, in January): the device's pattern counts
        // within one month, which is the same only for the first four in January
        // and the last in December.
        const bool countedInMonth = !yearly || !months.empty() || (position >= 1 && start.month == 1) ||
                                    (position == -1 && start.month == 12);
        if (!countedInMonth) {
          whyNot = "a weekday counted within the whole year (a position in BYDAY or BYSETPOS without BYMONTH)";
          return std::nullopt;
        }
        rule.frequency = yearly ? SeriesFrequency::YearlyNth : SeriesFrequency::MonthlyNth;
        rule.dayMask = mask;
        rule.week = week;
      } else {
        if (monthDays.size() > 1) {
          whyNot = "several days of the month (BYMONTHDAY)";
          return std::nullopt;
        }
        const int day = monthDays.empty() ? static_cast<int>(blobs::DateOfMinutes(start.day).day) : monthDays[0];
        if (day < 1 || day > 31) {
          whyNot = "a day counted from the end of the month";
          return std::nullopt;
        }
        if (day > 28) {
          // The device moves such a day to the end of shorter months; iCalendar skips those months.
          whyNot = "day " + std::to_string(day) + " of the month, which shorter months do not have";
          return std::nullopt;
        }
        rule.frequency = yearly ? SeriesFrequency::Yearly : SeriesFrequency::Monthly;
        rule.dayOfMonth = static_cast<DWORD>(day);
      }
      break;
    }
    default:
      whyNot = "a frequency finer than daily (" + std::string(icalrecur_freq_to_string(recur.freq)) + ")";
      return std::nullopt;
  }
  if (recur.count > 0) {
    if (recur.count > 999) {
      whyNot = "more than 999 occurrences";
      return std::nullopt;
    }
    rule.count = static_cast<DWORD>(recur.count);
  } else if (untilDay) {
    rule.until = *untilDay;
  }
  if (!blobs::IsSeriesDay(rule, rule.from)) {
    whyNot = "a first occurrence (DTSTART) that the rule itself does not give";
    return std::nullopt;
  }
  return rule;
}

RuleWalk WalkRule(icalrecurrencetype recur, icaltimetype start, std::optional<icaltimetype> until, int limit,
                  int years) {
  RuleWalk walk;
  walk.times.push_back(start);
  icaltimetype span = start;
  span.year += years;
  walk.within = std::to_string(years) + " years";
  if (const std::optional<std::int64_t> step = StepMinutes(recur)) {
    const icaltimetype steps = Later(start, StepBudget * *step);
    if (icaltime_compare(steps, span) < 0) {
      span = steps;
      walk.within = std::to_string(StepBudget * *step / blobs::MinutesPerDay) + " days";
    }
  }
  // The walk ends at the rule's own UNTIL when that comes first, else at the span.
  const bool ownEnd = until && icaltime_compare(*until, span) <= 0;
  recur.until = ownEnd ? *until : span;
  if (start.is_date) {
    recur.until.is_date = 1;
    recur.until.hour = recur.until.minute = recur.until.second = 0;
  }
  const int count = recur.count;
  recur.count = 0;  // counted here: libical takes no rule with both COUNT and UNTIL
  std::unique_ptr<icalrecur_iterator, IteratorFree> iterator(icalrecur_iterator_new(recur, start));
  if (!iterator) {
    walk.unreadable = true;
    return walk;
  }
  const auto done = [&] { return count > 0 && static_cast<int>(walk.times.size()) >= count; };
  for (icaltimetype next = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(next) && !done();
       next = icalrecur_iterator_next(iterator.get())) {
    if (icaltime_compare(next, start) == 0) continue;  // the start, already first
    if (static_cast<int>(walk.times.size()) >= limit) {
      walk.cut = true;
      break;
    }
    walk.times.push_back(next);
  }
  if (!ownEnd && !done()) walk.cut = true;
  return walk;
}

}  // namespace quorix::device_tool
