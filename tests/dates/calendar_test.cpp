// Calendar helpers: the no-date value, plausible years, same dates, the day of
// the week and the n-th weekday of a month.
#include "find/dates/calendar.h"

#include <gtest/gtest.h>

#include "platform/file_time.h"
#include "time_test_support.h"

namespace {

using quorix::testing::Describe;
using quorix::testing::MakeTime;

// Pins down the calendar helpers with known dates, range limits and a long comparison against the
// platform's own weekday calculation. Most cases sit in tables whose loops name the failing input
// in the message. Weekdays are numbered from 0 for Sunday to 6 for Saturday, while the n-th
// weekday rule takes a bit per weekday instead.
TEST(Calendar, NoDateIsTheFirstDayOf4501) {
  SYSTEMTIME time = MakeTime(2004, 5, 6, 10, 20, 30, 40);
  // A non-zero weekday shows that SetNoDate resets this field too. The resulting 0 is a fixed
  // value, not the real weekday: 1 January 4501 is a Saturday, 6.
  time.wDayOfWeek = 4;
  SetNoDate(time);
  EXPECT_EQ(Describe(time), "4501-01-01 00:00:00.000 dow 0");
  DATE variant = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&time, &variant));
  EXPECT_EQ(variant, NoDateVariantTime);
}

TEST(Calendar, PlausibleYearsAre1900To2999) {
  // Both limits are tested from inside and outside. 4501 has to fail, so a no-date value does not
  // pass for a real year.
  const struct {
    WORD year;
    bool plausible;
  } cases[] = {{1899, false}, {1900, true}, {2004, true}, {2999, true}, {3000, false}, {4501, false}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(IsPlausibleYear(MakeTime(c.year, 1, 1)), c.plausible) << c.year;
}

TEST(Calendar, SameDateLooksAtDayMonthAndYearOnly) {
  SYSTEMTIME morning = MakeTime(2004, 5, 6, 10);
  SYSTEMTIME night = MakeTime(2004, 5, 6, 23, 59);
  // Differs from the other time's weekday field on purpose: the comparison must ignore it along
  // with the hour and minute.
  night.wDayOfWeek = 3;
  EXPECT_TRUE(SameDate(morning, night));
  EXPECT_FALSE(SameDate(morning, MakeTime(2004, 5, 7)));
  EXPECT_FALSE(SameDate(morning, MakeTime(2004, 6, 6)));
  EXPECT_FALSE(SameDate(morning, MakeTime(2005, 5, 6)));
}

TEST(Calendar, DayOfWeekOfKnownDates) {
  const struct {
    SYSTEMTIME date;
    WORD expected;
  } cases[] = {
      {MakeTime(2000, 1, 1), 6}, {MakeTime(1601, 1, 1), 1}, {MakeTime(2004, 2, 29), 0},
      {MakeTime(1899, 12, 30), 6}, {MakeTime(4501, 1, 1), 6}, {MakeTime(2024, 1, 15), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DayOfWeek(c.date), c.expected) << Describe(c.date);
}

TEST(Calendar, DayOfWeekAgreesWithThePlatformOnEveryDayOfFourCenturies) {
  FILETIME fileTime{};
  SYSTEMTIME start = MakeTime(1800, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&start, &fileTime));
  ULONGLONG units = quorix::FileTimeToUnits(fileTime);
  // 146,097 days are 400 * 365 + 97 leap days, one full Gregorian cycle, here 1800 to 2199. The
  // step is one day in units of 100 nanoseconds.
  for (int day = 0; day < 146'097; ++day, units += 864'000'000'000ull) {
    const FILETIME current = quorix::UnitsToFileTime(units);
    SYSTEMTIME date{};
    ASSERT_TRUE(FileTimeToSystemTime(&current, &date));
    // Stops at the first disagreement, as a wrong formula could otherwise report thousands of
    // days.
    ASSERT_EQ(DayOfWeek(date), date.wDayOfWeek) << Describe(date);
  }
}

TEST(Calendar, DaysInMonthFollowsTheLeapYearRule) {
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(2003, 2), 28);
  // Divisible by 100 but not by 400, so no leap year, unlike 2000 below. Month 13 gives 0 rather
  // than a length.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2004, 4), 30);
  EXPECT_EQ(DaysInMonth(2004, 12), 31);
  EXPECT_EQ(DaysInMonth(2004, 13), 0);
}

TEST(Calendar, NthWeekdayInMonth) {
  // An n of 5 means the last such weekday, even if there are only four. March 2004 has Sundays on
  // 7, 14, 21 and 28, so 5 gives 28, whereas October 2004 has a real fifth Sunday on 31. A result
  // of 0 marks refused arguments, such as 3, which has two bits set.
  const struct {
    int year, month, n;
    WORD weekdayBit;
    int expected;
  } cases[] = {
      {2004, 10, 5, SundayBit, 31},   {2004, 4, 1, SundayBit, 4},     {2004, 2, 5, SundayBit, 29},
      {2003, 2, 5, FridayBit, 28},    {2004, 3, 2, SundayBit, 14},    {2004, 11, 1, MondayBit, 1},
      {2004, 3, 5, SundayBit, 28},    {2004, 5, 4, SaturdayBit, 22},  {2004, 5, 5, SaturdayBit, 29},
      {2004, 5, 5, MondayBit, 31},    {2003, 2, 4, FridayBit, 28},    {2004, 2, 5, MondayBit, 23},
      // Arguments outside the rule's range.
      {2004, 5, 1, 0, 0},             {2004, 5, 1, 3, 0},             {2004, 5, 1, 1 << 7, 0},
      {2004, 5, 0, SundayBit, 0},     {2004, 5, 6, SundayBit, 0},     {2004, 13, 1, SundayBit, 0},
      {1600, 5, 1, SundayBit, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NthWeekdayInMonth(c.year, c.month, c.n, c.weekdayBit), c.expected)
        << c.year << "-" << c.month << " n " << c.n << " bit " << c.weekdayBit;
  }
}

}  // namespace
