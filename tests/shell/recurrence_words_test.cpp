// The repetition the item viewer shows for a series, from patterns written by
// the blob writer: each pattern type, the period, the days, the end, and the
// patterns it cannot read. Day names are the English defaults of the host; the
// short date is the user's format of the test's device.
#include <gtest/gtest.h>

#include "find/dates/minute_time.h"
#include "recurrence_words.h"
#include "temp_device.h"
#include "time_test_support.h"
#include "tools/blobs/recurrence_blob.h"

namespace {

using namespace quorix::blobs;

DWORD Midnight(WORD year, WORD month, WORD day) { return SystemTimeToMinutes(SYSTEMTIME{year, month, 0, day, 0, 0, 0, 0}); }

struct Case {
  const char* what;
  RecurrenceDescription pattern;
  const char16_t* words;
};

RecurrenceDescription Pattern(WORD frequency, WORD type, DWORD period) {
  RecurrenceDescription d;
  d.recurFrequency = frequency;
  d.patternType = type;
  d.period = period;
  d.startDate = Midnight(2024, 5, 6);
  d.endDate = Midnight(2024, 7, 1);
  d.startTimeOffset = 600;
  d.endTimeOffset = 660;
  return d;
}

TEST(RecurrenceInWords, SaysHowASeriesRepeats) {
  quorix::testing::TempDevice device;
  quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
  std::vector<Case> cases;
  cases.push_back({"daily", Pattern(RecurFrequencyDaily, PatternTypeDay, 1440), u"every day"});
  cases.push_back({"every 3 days", Pattern(RecurFrequencyDaily, PatternTypeDay, 3 * 1440), u"every 3 days"});
  RecurrenceDescription weeks = Pattern(RecurFrequencyWeekly, PatternTypeWeek, 2);
  weeks.dayMask = 0x22;  // Monday and Friday
  cases.push_back({"two-weekly", weeks, u"every 2 weeks on Monday, Friday"});
  RecurrenceDescription sunday = Pattern(RecurFrequencyWeekly, PatternTypeWeek, 1);
  sunday.dayMask = 0x03;  // Sunday and Monday: Sunday is listed last
  sunday.endType = EndTypeAfterOccurrences;
  sunday.occurrenceCount = 8;
  cases.push_back({"eight times", sunday, u"every week on Monday, Sunday, 8 times"});
  RecurrenceDescription monthly = Pattern(RecurFrequencyMonthly, PatternTypeMonth, 1);
  monthly.dayOfMonth = 15;
  monthly.endType = EndTypeAfterDate;
  cases.push_back({"until", monthly, u"every month on day 15, until 2024-07-01"});
  RecurrenceDescription last = Pattern(RecurFrequencyMonthly, PatternTypeMonthNth, 3);
  last.dayMask = 0x20;
  last.nth = 5;
  cases.push_back({"last Friday", last, u"every 3 months on the last Friday"});
  RecurrenceDescription yearly = Pattern(RecurFrequencyYearly, PatternTypeMonth, 12);
  yearly.dayOfMonth = 2;
  cases.push_back({"yearly", yearly, u"every year on day 2"});
  cases.push_back({"month end is not read", Pattern(RecurFrequencyMonthly, PatternTypeMonthEnd, 1), u""});

  for (const Case& c : cases) {
    const auto blob = WriteRecurrenceBlob(c.pattern);
    ASSERT_TRUE(blob) << c.what;
    EXPECT_EQ(RecurrenceInWords(blob->data(), static_cast<DWORD>(blob->size())), WideString(c.words)) << c.what;
  }
}

TEST(RecurrenceInWords, GivesNothingForPatternsItCannotRead) {
  RecurrenceDescription weeks = Pattern(RecurFrequencyWeekly, PatternTypeWeek, 1);
  weeks.dayMask = 0x02;
  const auto blob = WriteRecurrenceBlob(weeks);
  ASSERT_TRUE(blob);
  EXPECT_EQ(RecurrenceInWords(nullptr, 0), u"");
  EXPECT_EQ(RecurrenceInWords(blob->data(), 20), u"") << "cut before the day mask";
  // Cut before the end type: the repetition without its end.
  EXPECT_EQ(RecurrenceInWords(blob->data(), 26), u"every week on Monday");
}

}  // namespace
