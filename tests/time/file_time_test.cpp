// FILETIME, SYSTEMTIME and variant time conversions at the edges of their ranges.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file_time.h"
#include "time_test_support.h"

namespace {

using quorix::FileTimeToUnits;
using quorix::UnitsToFileTime;
using quorix::testing::Describe;
using quorix::testing::MakeTime;

// Sets the weekday by hand, so that the expected value does not come from the conversion under
// test.
SYSTEMTIME WithDayOfWeek(SYSTEMTIME time, WORD dayOfWeek) {
  time.wDayOfWeek = dayOfWeek;
  return time;
}

struct FileTimeCase {
  ULONGLONG units;
  SYSTEMTIME time;  // with its day of week
};

TEST(FileTime, ConvertsBothWaysWithTheDayOfWeek) {
  // The units count from the first row's date, 1601. In the 2004 row 123,450,000 units are the
  // 12.345 seconds after 10:00. The last row takes 5,807 off the largest signed 64-bit value to
  // reach a whole millisecond, since a finer remainder would not survive the way back.
  const FileTimeCase cases[] = {
      {0, WithDayOfWeek(MakeTime(1601, 1, 1), 1)},
      {94353120000000000ull, WithDayOfWeek(MakeTime(1899, 12, 30), 6)},
      {125911584000000000ull, WithDayOfWeek(MakeTime(2000, 1, 1), 6)},
      {127283112000000000ull + 123'450'000ull, WithDayOfWeek(MakeTime(2004, 5, 6, 10, 0, 12, 345), 4)},
      {915151392000000000ull, WithDayOfWeek(MakeTime(4501, 1, 1), 6)},
      {0x7FFF'FFFF'FFFF'FFFFull - 5'807ull, WithDayOfWeek(MakeTime(30828, 9, 14, 2, 48, 5, 477), 4)},
  };
  for (const auto& c : cases) {
    SYSTEMTIME time{};
    const FILETIME fileTime = UnitsToFileTime(c.units);
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &time)) << c.units;
    EXPECT_EQ(Describe(time), Describe(c.time)) << c.units;
    // SystemTimeToFileTime stops at the year 30827, so the last row is checked in one direction
    // only.
    if (c.time.wYear <= 30827) {
      FILETIME back{};
      SYSTEMTIME wrongWeekday = c.time;
      // No row falls on a Wednesday, so 3 is wrong for each of them.
      wrongWeekday.wDayOfWeek = 3;  // ignored on the way in
      ASSERT_TRUE(SystemTimeToFileTime(&wrongWeekday, &back)) << Describe(c.time);
      EXPECT_EQ(FileTimeToUnits(back), c.units) << Describe(c.time);
    }
  }
}

TEST(FileTime, DropsUnitsBelowAMillisecond) {
  // A millisecond is 10,000 units; one unit less must give 0, which shows truncation rather than
  // rounding.
  const FILETIME fileTime = UnitsToFileTime(9'999);
  SYSTEMTIME time{};
  ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &time));
  EXPECT_EQ(time.wMilliseconds, 0);
}

TEST(FileTime, RefusesAFileTimeBeyondItsRange) {
  // The first value with the top bit set, one past the largest signed 64-bit number.
  const FILETIME fileTime = UnitsToFileTime(0x8000'0000'0000'0000ull);
  SYSTEMTIME time = MakeTime(2000, 1, 1);
  // Cleared first, so that an error left by an earlier call cannot pass for the one expected here.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(FileTimeToSystemTime(&fileTime, &time));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(time.wYear, 2000) << "the output is left alone";
}

TEST(FileTime, RefusesInvalidSystemTimes) {
  // Each row breaks one limit: the years 1601 to 30827, the month, the length of the month, or a
  // field of the time of day. 1900 has no 29 February because it divides by 100 but not by 400.
  const SYSTEMTIME invalid[] = {
      MakeTime(1600, 12, 31), MakeTime(30828, 1, 1),         MakeTime(2004, 0, 1),          MakeTime(2004, 13, 1),
      MakeTime(2004, 1, 0),   MakeTime(2004, 1, 32),         MakeTime(2003, 2, 29),         MakeTime(2004, 2, 30),
      MakeTime(1900, 2, 29),  MakeTime(2004, 4, 31),         MakeTime(2004, 1, 1, 24),      MakeTime(2004, 1, 1, 0, 60),
      MakeTime(2004, 1, 1, 0, 0, 60), MakeTime(2004, 1, 1, 0, 0, 0, 1000),
  };
  for (const auto& time : invalid) {
    // 42 is a marker: finding it afterwards shows that a refused conversion wrote nothing.
    FILETIME fileTime = UnitsToFileTime(42);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime)) << Describe(time);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << Describe(time);
    EXPECT_EQ(FileTimeToUnits(fileTime), 42u) << Describe(time);
  }
  // The accepted neighbours of the rows above: 2000 divides by 400 and so is a leap year, and the
  // last entry is the final millisecond of the last year allowed.
  const SYSTEMTIME leapDays[] = {MakeTime(2000, 2, 29), MakeTime(2004, 2, 29), MakeTime(30827, 12, 31, 23, 59, 59, 999)};
  for (const auto& time : leapDays) {
    FILETIME fileTime{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime)) << Describe(time);
  }
}

// 0x1'0000'0000 has high word 1 and low word 0, while 0xFFFF'FFFF has high word 0 and a full low
// word. Comparing low words first would turn these two results round.
TEST(FileTime, ComparesAsOneNumber) {
  struct Case {
    ULONGLONG first;
    ULONGLONG second;
    LONG expected;
  };
  // The high words decide before the low words.
  const Case cases[] = {
      {0, 0, 0}, {1, 2, -1}, {2, 1, 1}, {0x1'0000'0000ull, 0xFFFF'FFFFull, 1}, {0xFFFF'FFFFull, 0x1'0000'0000ull, -1},
  };
  for (const auto& c : cases) {
    const FILETIME a = UnitsToFileTime(c.first);
    const FILETIME b = UnitsToFileTime(c.second);
    EXPECT_EQ(CompareFileTime(&a, &b), c.expected) << c.first << " vs " << c.second;
  }
}

// A DATE counts days from 30 December 1899, with the time of day as the fraction.
struct VariantCase {
  SYSTEMTIME time;
  DATE variant;
};

TEST(VariantTime, ConvertsBothWaysOnEachSideOfItsEpoch) {
  // The whole part picks the day and the size of the fraction the time: -1.25 is day -1, 29
  // December, plus a quarter day, so 06:00. Plain subtraction from the epoch would give 18:00 on
  // the 28th, which is -2.75 here.
  const VariantCase cases[] = {
      {MakeTime(1899, 12, 30), 0.0},
      {MakeTime(1899, 12, 30, 6), 0.25},
      {MakeTime(1899, 12, 29), -1.0},
      // Before the epoch the fraction still counts the time of day forward.
      {MakeTime(1899, 12, 29, 6), -1.25},
      {MakeTime(1899, 12, 28, 18), -2.75},
      {MakeTime(1900, 1, 1), 2.0},
      {MakeTime(2000, 1, 1, 12), 36526.5},
      {MakeTime(1601, 1, 1), -109205.0},
      {MakeTime(4501, 1, 1), 949998.0},
      {MakeTime(100, 1, 1), -657434.0},
      {MakeTime(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0},
  };
  for (const auto& c : cases) {
    DATE variant = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.time, &variant)) << Describe(c.time);
    // Compares within a few units of the last place, because a fraction such as 86399/86400 has no
    // exact binary form.
    EXPECT_DOUBLE_EQ(variant, c.variant) << Describe(c.time);
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.variant, &back)) << c.variant;
    SYSTEMTIME expected = c.time;
    FILETIME unused{};
    if (expected.wYear >= 1601) {
      // The day of week must be filled in; take it from the FILETIME conversion.
      SystemTimeToFileTime(&expected, &unused);
      FileTimeToSystemTime(&unused, &expected);
    } else {
      // FILETIME starts in 1601, so the year 100 has no weekday to take from it. The result's own
      // is copied, and only the other fields are compared.
      expected.wDayOfWeek = back.wDayOfWeek;
    }
    EXPECT_EQ(Describe(back), Describe(expected)) << c.variant;
  }
}

TEST(VariantTime, IgnoresMillisecondsOnTheWayIn) {
  // Rounding would give 12:00:01; exactly 0.5 shows that the 999 milliseconds are dropped.
  const SYSTEMTIME time = MakeTime(1899, 12, 30, 12, 0, 0, 999);
  DATE variant = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&time, &variant));
  EXPECT_DOUBLE_EQ(variant, 0.5);
}

TEST(VariantTime, RoundsTheTimeOfDayToTheNearestSecond) {
  struct Case {
    DATE variant;
    SYSTEMTIME expected;
  };
  constexpr double second = 1.0 / 86400.0;
  // Half a second rounds up, so 12:00:00.5 becomes 12:00:01. Below zero the fraction is rounded by
  // its size: the last row is day -1 at 23:59:59.8, which carries forward to midnight on 30
  // December, not back to the 28th.
  const Case cases[] = {
      {0.5 + 0.4 * second, MakeTime(1899, 12, 30, 12, 0, 0)},
      {0.5 + 0.5 * second, MakeTime(1899, 12, 30, 12, 0, 1)},
      {0.5 - 0.4 * second, MakeTime(1899, 12, 30, 12, 0, 0)},
      // A hair below midnight rounds into the next day.
      {1.0 - 0.2 * second, MakeTime(1899, 12, 31, 0, 0, 0)},
      {-1.25 - 0.6 * second, MakeTime(1899, 12, 29, 6, 0, 1)},
      {-1.0 - (1.0 - 0.2 * second), MakeTime(1899, 12, 30, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SYSTEMTIME time{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.variant, &time)) << c.variant;
    EXPECT_EQ(time.wMilliseconds, 0);
    // Takes the weekday out of the comparison; this test is about the time and the carry into the
    // next day.
    time.wDayOfWeek = 0;
    EXPECT_EQ(Describe(time), Describe(c.expected)) << c.variant;
  }
}

TEST(VariantTime, RefusesWhatItCannotHold) {
  const SYSTEMTIME invalid[] = {MakeTime(99, 12, 31), MakeTime(10000, 1, 1), MakeTime(2004, 13, 1),
                                MakeTime(2004, 2, 30), MakeTime(2004, 1, 1, 24)};
  for (const auto& time : invalid) {
    // 7.0 is a marker that a refused conversion must leave in place.
    DATE variant = 7.0;
    EXPECT_FALSE(SystemTimeToVariantTime(&time, &variant)) << Describe(time);
    EXPECT_EQ(variant, 7.0);
  }
  // Whole days just past each end: -657434 is 1 January 100 and 2958465 is 31 December 9999. NaN
  // is false in every ordered comparison, so a check that only asks whether a value is too small
  // or too large would let it through.
  const DATE outside[] = {-657435.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (DATE variant : outside) {
    SYSTEMTIME time = MakeTime(2000, 1, 1);
    EXPECT_FALSE(VariantTimeToSystemTime(variant, &time)) << variant;
    EXPECT_EQ(time.wYear, 2000);
  }
}

}  // namespace
