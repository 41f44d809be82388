// The series calculations that complete a recurrence pattern, against the
// published examples (the derived fields and the whole blob, byte for byte) and
// the calendar corners a rule meets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "published_examples.h"
#include "tools/blobs/civil_date.h"
#include "tools/blobs/recurrence_series.h"

namespace {

using namespace quorix::blobs;
using recurrence_test::ToHex;

// Checks the calculations that turn a SeriesRule into a recurrence pattern. One test passes rules
// through DescribeSeries and WriteRecurrenceBlob and compares the bytes as hexadecimal text, so a
// wrong derived field shows at its place in the blob. The other asks IsSeriesDay about single days
// where month lengths, leap years or week borders decide. Dates are midnights in minutes since 1
// January 1601, and Day gives 0 for a date that MidnightMinutes rejects, so the dates in the
// tables have to be real ones.
DWORD Day(int year, unsigned month, unsigned day) { return MidnightMinutes({year, month, day}).value_or(0); }

TEST(RecurrenceSeries, RulesReproduceThePublishedExamples) {
  SeriesRule weekly;  // Monday, Thursday and Friday, 10:00 to 10:30, 12 times from 2007-03-26
  weekly.frequency = SeriesFrequency::Weekly;
  // Bit 0 is Sunday, so 0x32 sets bits 1, 4 and 5: Monday, Thursday and Friday.
  weekly.dayMask = 0x32;
  weekly.from = Day(2007, 3, 26);
  // The end date must be derived from the count: three days a week for four weeks puts the twelfth
  // occurrence on 20 April 2007.
  weekly.count = 12;
  weekly.startOffset = 600;
  weekly.endOffset = 630;
  SeriesRule daily;  // every three days, 8:00 to 8:30, until 2011-05-04, two occurrences deleted
  daily.frequency = SeriesFrequency::Daily;
  daily.interval = 3;
  daily.from = 215776800;
  // Here the count is what gets derived: 38880 minutes are 27 days, nine steps of three days, so
  // ten occurrences.
  daily.until = 215815680;
  daily.startOffset = 480;
  daily.endOffset = 510;
  struct Case {
    const char* name;
    SeriesRule rule;
    std::vector<DWORD> deleted;
    std::string_view published;
  } cases[] = {
      {"weekly without exceptions", weekly, {}, recurrence_test::WeeklyWithoutExceptions},
      {"daily with deleted occurrences", daily, {215798400, 215794080}, recurrence_test::DailyWithDeletedOccurrences},
  };
  // The daily case passes its deleted dates latest first while the published blob holds them in
  // ascending order, so the match also proves that they get sorted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecurrenceDescription description;
    std::string error;
    ASSERT_TRUE(DescribeSeries(c.rule, c.deleted, {}, description, error)) << error;
    const std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(description);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(ToHex(*blob), c.published);
  }
}

TEST(RecurrenceSeries, DaysOfARule) {
  // A 0 stands for a value the frequency doesn't use. Count and until keep their defaults.
  const auto rule = [](SeriesFrequency frequency, DWORD from, DWORD interval, DWORD mask, DWORD dayOfMonth, DWORD week) {
    SeriesRule made;
    made.frequency = frequency;
    made.from = from;
    made.interval = interval;
    made.dayMask = mask;
    made.dayOfMonth = dayOfMonth;
    made.week = week;
    return made;
  };
  const SeriesRule everyOtherDay = rule(SeriesFrequency::Daily, Day(2024, 2, 28), 2, 0, 0, 0);
  const SeriesRule fortnightlyTuesday = rule(SeriesFrequency::Weekly, Day(2024, 5, 1), 2, 0x04, 0, 0);
  const SeriesRule on31st = rule(SeriesFrequency::Monthly, Day(2024, 1, 1), 1, 0, 31, 0);
  // Mask 0x3E is Monday to Friday and week 5 means the last match in the month, counted over all
  // the mask's days together. In the same way, 0x41 with week 2 is the second day that is either a
  // Saturday or a Sunday.
  const SeriesRule lastWeekday = rule(SeriesFrequency::MonthlyNth, Day(2024, 1, 1), 1, 0x3E, 0, 5);
  const SeriesRule secondWeekendDay = rule(SeriesFrequency::MonthlyNth, Day(2024, 1, 1), 1, 0x41, 0, 2);
  const SeriesRule leapDay = rule(SeriesFrequency::Yearly, Day(2024, 2, 1), 1, 0, 29, 0);
  struct Case {
    const char* name;
    // A reference is enough because the rules above outlive the table.
    const SeriesRule& rule;
    DWORD day;
    bool isSeriesDay;
  } cases[] = {
      {"every other day: across the leap day", everyOtherDay, Day(2024, 3, 1), true},
      {"every other day: the day between", everyOtherDay, Day(2024, 2, 29), false},
      {"every other day: before the first", everyOtherDay, Day(2024, 2, 26), false},
      {"fortnightly: the first week's Tuesday (its Sunday lies before the start)", fortnightlyTuesday, Day(2024, 4, 30), false},
      {"fortnightly: the next Tuesday", fortnightlyTuesday, Day(2024, 5, 7), false},
      {"fortnightly: the week after", fortnightlyTuesday, Day(2024, 5, 14), true},
      {"31st: April has 30 days", on31st, Day(2024, 4, 30), true},
      {"31st: not the 30th of May", on31st, Day(2024, 5, 30), false},
      {"31st: February's last day", on31st, Day(2024, 2, 29), true},
      {"last weekday: a Friday the 31st", lastWeekday, Day(2024, 5, 31), true},
      {"last weekday: not the last Friday when a Monday follows", lastWeekday, Day(2024, 9, 27), false},
      {"last weekday: the Monday after it", lastWeekday, Day(2024, 9, 30), true},
      {"second weekend day: the Sunday after the first Saturday", secondWeekendDay, Day(2024, 6, 2), true},
      {"second weekend day: not the second Saturday", secondWeekendDay, Day(2024, 6, 8), false},
      {"29 February: in a leap year", leapDay, Day(2028, 2, 29), true},
      {"29 February: the 28th in other years", leapDay, Day(2025, 2, 28), true},
      {"29 February: not in March", leapDay, Day(2025, 3, 29), false},
      {"not a midnight", everyOtherDay, Day(2024, 3, 1) + 60, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSeriesDay(c.rule, c.day), c.isSeriesDay) << c.name;
}

}  // namespace
