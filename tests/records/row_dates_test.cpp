// The dates of result detail lines: a short date, or a short date and a time
// without seconds two spaces apart, in the user's formats, with an empty part
// where the platform cannot format one.
#include "find/records/row_dates.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_device.h"
#include "time_test_support.h"

namespace {

using quorix::testing::MakeTime;

TEST(RowDates, DatesAndTimesInTheUsersFormats) {
  quorix::testing::TempDevice device;
  quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
  quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm:ss");
  struct Case {
    const char* what;
    SYSTEMTIME time;
    const char16_t* date;
    const char16_t* dateAndTime;
  };
  const Case cases[] = {
      {"a morning", MakeTime(2004, 3, 1, 9, 5, 42), u"2004-03-01", u"2004-03-01  09:05"},
      {"the last minute of a year", MakeTime(1999, 12, 31, 23, 59, 59), u"1999-12-31", u"1999-12-31  23:59"},
      {"midnight", MakeTime(2024, 2, 29, 0, 0), u"2024-02-29", u"2024-02-29  00:00"},
      {"a month that is none", MakeTime(2004, 13, 1, 10, 30), u"", u"  10:30"},
      {"an hour that is none", MakeTime(2004, 3, 1, 24, 0), u"2004-03-01", u"2004-03-01  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompactText date = u"before";
    SetShortDate(date, c.time);
    EXPECT_EQ(date, WideStringView(c.date));
    CompactText dateAndTime = u"before";
    SetShortDateAndTime(dateAndTime, c.time);
    EXPECT_EQ(dateAndTime, WideStringView(c.dateAndTime));
  }
}

// Long pictures fill the platform's longest answer for each part; both parts
// still stand whole, two spaces apart.
TEST(RowDates, LongFormatsStandWhole) {
  quorix::testing::TempDevice device;
  const std::u16string datePicture = u"dddd, MMMM dd, yyyy 'week of the spring equinox'";
  const std::u16string timePicture = u"HH 'hours and' mm 'minutes past, as the clock in the hall says'";
  quorix::testing::SetUserLocaleSetting(u"sShortDate", datePicture);
  quorix::testing::SetUserLocaleSetting(u"sTimeFormat", timePicture);
  CompactText text;
  SetShortDateAndTime(text, MakeTime(2004, 3, 18, 7, 45));
  const WideStringView shown = text;
  const std::size_t gap = shown.find(u"  ");
  ASSERT_NE(gap, WideStringView::npos);
  EXPECT_EQ(shown.substr(0, gap), WideStringView(u"Thursday, March 18, 2004 week of the spring equinox"));
  EXPECT_EQ(shown.substr(gap + 2), WideStringView(u"07 hours and 45 minutes past, as the clock in the hall says"));
}

}  // namespace
