// Minute values and SYSTEMTIME arithmetic through FILETIME.
#include "find/dates/minute_time.h"

#include <gtest/gtest.h>

#include "platform/file_time.h"
#include "time_test_support.h"

namespace {

using quorix::testing::Describe;
using quorix::testing::MakeTime;

// Describe prints the weekday too, and the expected times are built without one. Clearing it here
// lets the date and clock fields be compared alone; the weekday is then checked by itself where it
// matters.
SYSTEMTIME DateOnly(SYSTEMTIME time) {
  time.wDayOfWeek = 0;
  return time;
}

// Each row is converted to a SYSTEMTIME and back, so both directions must agree. Minute 0 is
// 1601-01-01, a Monday. For 212'138'520, dividing by 1440 gives day 147'318 and 600 minutes left,
// which is 10:00; 147'318 leaves 3 when divided by 7, so the weekday is Monday plus 3, Thursday
// (4).
TEST(MinuteTime, MinuteValuesBecomeSystemTimes) {
  struct Case {
    DWORD minutes;
    SYSTEMTIME expected;
    WORD dayOfWeek;
  };
  const Case cases[] = {
      {0, MakeTime(1601, 1, 1), 1},
      {1440, MakeTime(1601, 1, 2), 2},
      {1439, MakeTime(1601, 1, 1, 23, 59), 1},
      {212'138'520, MakeTime(2004, 5, 6, 10), 4},
      // The largest minute value: the value is taken as unsigned.
      {0xFFFF'FFFFu, MakeTime(9767, 2, 16, 4, 15), 1},
  };
  for (const auto& c : cases) {
    SYSTEMTIME time{};
    ASSERT_TRUE(MinutesToSystemTime(c.minutes, time)) << c.minutes;
    EXPECT_EQ(Describe(DateOnly(time)), Describe(c.expected)) << c.minutes;
    EXPECT_EQ(time.wDayOfWeek, c.dayOfWeek) << c.minutes;
    EXPECT_EQ(SystemTimeToMinutes(time), c.minutes);
  }
}

TEST(MinuteTime, SystemTimesBecomeMinuteValues) {
  // 10:00:59.999 gives the same minute as 10:00:00, because the conversion truncates and does not
  // round.
  EXPECT_EQ(SystemTimeToMinutes(MakeTime(2004, 5, 6, 10, 0, 59, 999)), 212'138'520u) << "seconds are cut off";
  // A date that does not exist and one before 1601 both give 0, which is also the valid value of
  // 1601-01-01 00:00. A caller cannot tell the two apart from the result.
  EXPECT_EQ(SystemTimeToMinutes(MakeTime(2004, 2, 30)), 0u);
  EXPECT_EQ(SystemTimeToMinutes(MakeTime(1600, 12, 31)), 0u);
  // Beyond 32 bits of minutes the value wraps.
  EXPECT_EQ(SystemTimeToMinutes(MakeTime(9767, 2, 16, 4, 16)), 0u);
}

TEST(MinuteTime, FileTimesTruncateToMinutes) {
  struct Case {
    ULONGLONG units;
    DWORD minutes;
  };
  // FILETIME counts units of 100 ns, so one minute is 600'000'000 of them and one unit less still
  // belongs to minute 0. The last two rows stand at 2^32 minutes and one minute more, where the
  // DWORD keeps only the low 32 bits: 0 and 1.
  const Case cases[] = {
      {0, 0},
      {599'999'999, 0},
      {600'000'000, 1},
      {0x1'0000'0000ull * 600'000'000ull, 0},
      {0x1'0000'0000ull * 600'000'000ull + 600'000'000ull, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTimeToMinutes(quorix::UnitsToFileTime(c.units)), c.minutes) << c.units;
}

TEST(MinuteTime, MinuteValuesBecomeVariantTimes) {
  // Variant times count days from 1899-12-30, with the time of day as the fraction.
  EXPECT_DOUBLE_EQ(MinutesToVariantTime(SystemTimeToMinutes(MakeTime(1899, 12, 30, 12))), 0.5);
  // Before the base date the fraction still counts forward from midnight: 06:00 on the day before
  // is -1 for the day and .25 for the time, written -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(MinutesToVariantTime(SystemTimeToMinutes(MakeTime(1899, 12, 29, 6))), -1.25);
  EXPECT_DOUBLE_EQ(MinutesToVariantTime(SystemTimeToMinutes(MakeTime(4501, 1, 1))), 949998.0);
  EXPECT_DOUBLE_EQ(MinutesToVariantTime(0), -109205.0);
}

TEST(MinuteTime, AddsDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    SYSTEMTIME start;
    LONG days;
    SYSTEMTIME expected;
  };
  // 2000 has a leap day and 1900 has none, by the century rule. The row with 23:59:59.999 shows
  // that a move by days keeps the time of day down to the millisecond.
  const Case cases[] = {
      {MakeTime(2004, 3, 1, 10, 30), -1, MakeTime(2004, 2, 29, 10, 30)},
      {MakeTime(2004, 2, 28), 1, MakeTime(2004, 2, 29)},
      {MakeTime(2003, 2, 28), 1, MakeTime(2003, 3, 1)},
      {MakeTime(2004, 12, 31, 23, 59, 59, 999), 1, MakeTime(2005, 1, 1, 23, 59, 59, 999)},
      {MakeTime(2004, 1, 1), 366, MakeTime(2005, 1, 1)},
      {MakeTime(2000, 3, 1), -1, MakeTime(2000, 2, 29)},
      {MakeTime(1900, 3, 1), -1, MakeTime(1900, 2, 28)},
  };
  for (const auto& c : cases) {
    SYSTEMTIME time = c.start;
    ASSERT_TRUE(AddDays(time, c.days)) << Describe(c.start);
    EXPECT_EQ(Describe(DateOnly(time)), Describe(c.expected)) << Describe(c.start) << " + " << c.days;
  }
  // The loop above clears the weekday before comparing, so this case checks that AddDays sets it
  // anew for the day it arrives at.
  SYSTEMTIME march = MakeTime(2004, 3, 1);
  AddDays(march, -1);
  EXPECT_EQ(march.wDayOfWeek, 0) << "2004-02-29 was a Sunday";
}

TEST(MinuteTime, AddsMinutesBothWays) {
  // The 15 seconds must survive both moves, so the sum cannot go through minute values, which drop
  // them. 23:30:15 plus 90 minutes is 01:00:15 the next day, and 61 minutes back is 23:59:15.
  SYSTEMTIME time = MakeTime(2004, 5, 6, 23, 30, 15);
  ASSERT_TRUE(AddMinutes(time, 90));
  EXPECT_EQ(Describe(DateOnly(time)), Describe(MakeTime(2004, 5, 7, 1, 0, 15)));
  ASSERT_TRUE(AddMinutes(time, -61));
  EXPECT_EQ(Describe(DateOnly(time)), Describe(MakeTime(2004, 5, 6, 23, 59, 15)));
}

TEST(MinuteTime, LeavesTimesItCannotMoveAsTheyWere) {
  // The earliest time FILETIME can hold; a step back has no representation, so both calls must
  // report failure and leave the argument unchanged.
  SYSTEMTIME first = MakeTime(1601, 1, 1);
  EXPECT_FALSE(AddMinutes(first, -1));
  EXPECT_FALSE(AddDays(first, -1));
  EXPECT_EQ(Describe(first), Describe(MakeTime(1601, 1, 1)));

  SYSTEMTIME invalid = MakeTime(2004, 13, 1);
  EXPECT_FALSE(AddMinutes(invalid, 5));
  EXPECT_FALSE(AddDays(invalid, 5));
  // A move by 0 days succeeds even for month 13, so a true result does not prove that the time is
  // valid.
  EXPECT_TRUE(AddDays(invalid, 0)) << "no move at all needs no conversion";
  EXPECT_EQ(Describe(invalid), Describe(MakeTime(2004, 13, 1)));

  // 30827 is the last year a SYSTEMTIME may hold, so the failure here comes from converting the
  // result back.
  SYSTEMTIME last = MakeTime(30827, 12, 31, 23, 59);
  EXPECT_FALSE(AddDays(last, 1000));
  EXPECT_EQ(last.wYear, 30827);
}

TEST(MinuteTime, ComparesThroughFileTimes) {
  struct Case {
    SYSTEMTIME first;
    SYSTEMTIME second;
    int expected;
  };
  // Differences count down to one millisecond, and the result is exactly -1, 0 or 1. A time that
  // cannot be converted equals 1601-01-01 00:00 and comes before anything later.
  const Case cases[] = {
      {MakeTime(2004, 5, 6, 10), MakeTime(2004, 5, 6, 10), 0},
      {MakeTime(2004, 5, 6, 10), MakeTime(2004, 5, 6, 10, 0, 0, 1), -1},
      {MakeTime(2005, 1, 1), MakeTime(2004, 12, 31, 23, 59), 1},
      // An unconvertible time counts as the earliest.
      {MakeTime(2004, 2, 30), MakeTime(1601, 1, 1), 0},
      {MakeTime(2004, 2, 30), MakeTime(1601, 1, 1, 0, 0, 0, 1), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareTimes(c.first, c.second), c.expected) << Describe(c.first) << " vs " << Describe(c.second);
  }
}

TEST(MinuteTime, CopiesTheChosenParts) {
  SYSTEMTIME source = MakeTime(2004, 5, 6, 10, 20, 30, 40);
  // The weekdays are set by hand and differ, so the checks can show which part carries the
  // weekday: it goes with the date and stays put when just the time of day is copied.
  source.wDayOfWeek = 4;
  SYSTEMTIME target = MakeTime(1999, 1, 2, 3, 4, 5, 6);
  target.wDayOfWeek = 6;

  SYSTEMTIME time = target;
  CopyTimeParts(time, source, CopyTimeOfDay);
  EXPECT_EQ(Describe(time), "1999-01-02 10:20:30.040 dow 6");
  time = target;
  CopyTimeParts(time, source, CopyDate);
  EXPECT_EQ(Describe(time), "2004-05-06 03:04:05.006 dow 4");
  // Values other than the two named parts copy the whole time, weekday included.
  for (int part : {0, 2, -2}) {
    time = target;
    CopyTimeParts(time, source, part);
    EXPECT_EQ(Describe(time), Describe(source)) << part;
  }
}

}  // namespace
