// The device time zone: loading from the platform, the yearly window, UTC to
// local dates in northern, southern and fixed zones, and all-day dates.
#include "find/dates/device_time_zone.h"

#include <array>
#include <filesystem>

#include <gtest/gtest.h>

#include "find/dates/minute_time.h"
#include "platform/device_clock.h"
#include "platform/file_time.h"
#include "platform/time_zone.h"
#include "temp_device.h"
#include "host_zone_clock.h"
#include "time_test_support.h"

namespace {

using namespace quorix::testing;

// Checks how a time zone loaded from the platform turns UTC instants into local dates and all-day
// dates. A test first puts a zone in place, through the device settings or the TZ variable, and
// then loads a DeviceTimeZone from it; a zone set after loading would not be seen. Conversions
// work out the daylight saving window of the year they need and keep it in the object, so the zone
// is usually not const. Expected values come from tables or, for whole years, from the host's C
// library.
constexpr const char* European = "CET-1CEST,M3.5.0,M10.5.0/3";
// In these rules the sign counts west of Greenwich, so -10 is ten hours ahead of UTC. M10.1.0 is
// the first Sunday of October, week 5 would be the last, and the hour after the slash is 02:00
// when left out.
constexpr const char* Sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed
// conversion is reported and the test goes on with a zero file time.
FILETIME Utc(const SYSTEMTIME& time) {
  FILETIME fileTime{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime)) << Describe(time);
  return fileTime;
}

// Gives the expected side of the comparisons as a DATE, a floating-point count of days, which is
// why many checks use EXPECT_DOUBLE_EQ.
DATE Variant(const SYSTEMTIME& time) {
  DATE variant = 0;
  EXPECT_TRUE(SystemTimeToVariantTime(&time, &variant)) << Describe(time);
  return variant;
}

// Reads the platform's zone at the moment of the call, so the zone and any fixed clock must be set
// beforehand.
DeviceTimeZone Loaded() {
  DeviceTimeZone zone;
  zone.Load();
  return zone;
}

class DeviceTimeZoneTest : public ::testing::Test {
 protected:
  TempDevice device_;
};

TEST_F(DeviceTimeZoneTest, LoadsRulesAndAnswerFromThePlatform) {
  SetDeviceZone(European);
  // Fixes the clock in July so that the platform answers "daylight" whatever day the test runs.
  SetDeviceSetting(quorix::ClockFixedValue, u"2004-07-01 12:00Z");
  const DeviceTimeZone zone = Loaded();
  EXPECT_TRUE(zone.hasDaylightSaving);
  EXPECT_EQ(zone.platformAnswer, TIME_ZONE_ID_DAYLIGHT);
  // Biases are minutes to add to local time to get UTC. The daylight bias comes on top: -60 and
  // -60 make -120 in summer.
  EXPECT_EQ(zone.bias, -60);
  EXPECT_EQ(zone.daylightBias, -60);
  // Loading alone computes no window, so the year is still 0 and the zone does not yet count as
  // southern.
  EXPECT_EQ(zone.cachedYear, 0);
  EXPECT_FALSE(zone.southern);
  const ZoneRule standard = zone.standardRule;
  const ZoneRule daylight = zone.daylightRule;
  // Compared as arrays so that one check covers the whole rule. The standard rule is the October
  // change back, the daylight rule the March change forward.
  EXPECT_EQ((std::array<WORD, 5>{standard.month, standard.week, standard.weekdayBit, standard.hour, standard.minute}),
            (std::array<WORD, 5>{10, 5, SundayBit, 3, 0}));
  EXPECT_EQ((std::array<WORD, 5>{daylight.month, daylight.week, daylight.weekdayBit, daylight.hour, daylight.minute}),
            (std::array<WORD, 5>{3, 5, SundayBit, 2, 0}));
}

TEST_F(DeviceTimeZoneTest, ComputesTheWindowOfAYear) {
  struct Case {
    const char* rule;
    WORD year;
    bool southern;
    SYSTEMTIME start;  // UTC
    SYSTEMTIME end;
  };
  // Start and end both belong to the given year. In a southern zone the start therefore lies after
  // the end, and daylight saving covers the time outside the two rather than between them.
  const Case cases[] = {
      // Daylight saving from the last Sunday of March 02:00 standard time (01:00 UTC) to
      // the last Sunday of October 03:00 daylight time (01:00 UTC).
      {European, 2004, false, MakeTime(2004, 3, 28, 1), MakeTime(2004, 10, 31, 1)},
      // 02:00 EST (07:00 UTC) to 02:00 EDT (06:00 UTC).
      {"EST5EDT,M3.2.0,M11.1.0", 2010, false, MakeTime(2010, 3, 14, 7), MakeTime(2010, 11, 7, 6)},
      // Southern: from the first Sunday of October 02:00 AEST to the first Sunday of
      // April 03:00 AEDT, both 16:00 UTC the day before.
      {Sydney, 2004, true, MakeTime(2004, 10, 2, 16), MakeTime(2004, 4, 3, 16)},
  };
  for (const auto& c : cases) {
    SetDeviceZone(c.rule);
    DeviceTimeZone zone = Loaded();
    zone.ComputeWindow(c.year);
    EXPECT_EQ(zone.cachedYear, c.year) << c.rule;
    EXPECT_EQ(zone.southern, c.southern) << c.rule;
    EXPECT_EQ(zone.daylightStart, SystemTimeToMinutes(c.start)) << c.rule;
    EXPECT_EQ(zone.daylightEnd, SystemTimeToMinutes(c.end)) << c.rule;
  }
}

TEST_F(DeviceTimeZoneTest, UtcToLocalDateInSummerAndWinter) {
  struct Case {
    const char* rule;
    SYSTEMTIME utc;
    SYSTEMTIME local;
    LONG offset;
  };
  // The offset is UTC minus local time in minutes: 12:00 UTC shown as 14:00 gives -120, and New
  // York's standard time gives 300. Some rows cross midnight or New Year, where the local day or
  // year differs from the UTC one.
  const Case cases[] = {
      {European, MakeTime(2004, 7, 1, 12), MakeTime(2004, 7, 1, 14), -120},
      {European, MakeTime(2004, 1, 1, 12), MakeTime(2004, 1, 1, 13), -60},
      {European, MakeTime(2004, 12, 31, 23, 30), MakeTime(2005, 1, 1, 0, 30), -60},
      {Sydney, MakeTime(2004, 1, 15, 0), MakeTime(2004, 1, 15, 11), -660},
      {Sydney, MakeTime(2004, 7, 15, 0), MakeTime(2004, 7, 15, 10), -600},
      {Sydney, MakeTime(2004, 12, 31, 20), MakeTime(2005, 1, 1, 7), -660},
      {"EST5", MakeTime(2004, 5, 6, 10), MakeTime(2004, 5, 6, 5), 300},
      {"EST5", MakeTime(2004, 5, 6, 3), MakeTime(2004, 5, 5, 22), 300},
  };
  for (const auto& c : cases) {
    SetDeviceZone(c.rule);
    DeviceTimeZone zone = Loaded();
    EXPECT_EQ(ZoneOffsetAt(zone, Utc(c.utc)), c.offset) << c.rule << " at " << Describe(c.utc);
    EXPECT_DOUBLE_EQ(UtcToLocalDate(zone, Utc(c.utc)), Variant(c.local)) << c.rule << " at " << Describe(c.utc);
  }
}

// Every quarter hour of 2024 in zones with northern, southern and odd clock changes,
// against the host's zoneinfo: right after a change the local time must already
// follow it.
TEST_F(DeviceTimeZoneTest, LocalTimesAgreeWithTheHostZoneThroughAYear) {
  for (const char* name : {"Europe/Berlin", "Australia/Sydney", "America/New_York", "Pacific/Chatham"}) {
    // Skipping leaves the whole test, so one missing zone file also drops the zones after it.
    if (!dates_test::HasZone(name)) GTEST_SKIP() << "the host has no zone file for " << name;
    // Has to exist before the zone is loaded: it sets TZ, from which the platform takes its zone
    // when the device has none, so both sides describe the same place.
    const dates_test::HostZone host(name);
    DeviceTimeZone zone = Loaded();
    int wrong = 0;
    // Steps through 366 * 96 = 35,136 instants. Quarter hours also suit Chatham, whose offset is
    // not a whole number of hours.
    for (time_t utc = dates_test::UnixOf(2024, 1, 1); utc < dates_test::UnixOf(2025, 1, 1); utc += 15 * 60) {
      LONG offset = 0;
      const SYSTEMTIME local = host.Local(utc, &offset);
      const FILETIME at = dates_test::FileTimeOfUnix(utc);
      const LONG shownOffset = ZoneOffsetAt(zone, at);
      const DATE shown = UtcToLocalDate(zone, at);
      // Both the offset and the date must match; the date is compared exactly, since both sides
      // come from times in whole seconds.
      if (shownOffset == offset && shown == Variant(local)) continue;
      // Details are given for the first three mismatches per zone, while the count goes on and is
      // checked after the loop.
      if (++wrong <= 3) {
        SYSTEMTIME utcTime{}, shownTime{};
        FileTimeToSystemTime(&at, &utcTime);
        VariantTimeToSystemTime(shown, &shownTime);
        ADD_FAILURE() << name << ": UTC " << Describe(utcTime) << " is " << Describe(local) << ", shown as "
                      << Describe(shownTime) << " (offset " << shownOffset << ", host " << offset << ")";
      }
    }
    EXPECT_EQ(wrong, 0) << name << ": quarter hours shown wrong";
  }
}

// Being southern is found out while the window is computed, not while loading. The conversions are
// called here for that effect and their results dropped; the second, in another year, must replace
// the cached window.
TEST_F(DeviceTimeZoneTest, SouthernZoneKnowsItIsSouthernOnceUsed) {
  SetDeviceZone(Sydney);
  DeviceTimeZone zone = Loaded();
  EXPECT_FALSE(zone.southern);
  UtcToLocalDate(zone, Utc(MakeTime(2004, 7, 15)));
  EXPECT_TRUE(zone.southern);
  EXPECT_EQ(zone.cachedYear, 2004);
  UtcToLocalDate(zone, Utc(MakeTime(2005, 1, 15)));
  EXPECT_EQ(zone.cachedYear, 2005);
}

TEST_F(DeviceTimeZoneTest, ZoneWithoutDaylightSaving) {
  SetDeviceZone("EST5");
  DeviceTimeZone zone = Loaded();
  EXPECT_EQ(zone.platformAnswer, TIME_ZONE_ID_UNKNOWN);
  EXPECT_FALSE(zone.hasDaylightSaving);
  EXPECT_EQ(zone.bias, 300);
  UtcToLocalDate(zone, Utc(MakeTime(2004, 7, 1)));
  // Without daylight saving the conversion skips the window altogether, so the cached year stays 0
  // even after use.
  EXPECT_EQ(zone.cachedYear, 0) << "no window to compute";
  EXPECT_FALSE(zone.InDaylightSaving(SystemTimeToMinutes(MakeTime(2004, 7, 1))));
}

TEST_F(DeviceTimeZoneTest, UnavailableZoneShowsUtc) {
  // Four bytes are no usable zone record, so loading must report an invalid zone and fall back to
  // a bias of 0, which leaves 12:00 UTC at 12:00.
  const BYTE damaged[4] = {1, 2, 3, 4};
  SetRegistryValue(HKEY_LOCAL_MACHINE, DeviceSettingsKey, u"TimeZone", REG_BINARY, damaged, sizeof damaged);
  DeviceTimeZone zone = Loaded();
  EXPECT_EQ(zone.platformAnswer, TIME_ZONE_ID_INVALID);
  EXPECT_FALSE(zone.hasDaylightSaving);
  EXPECT_EQ(zone.bias, 0);
  EXPECT_DOUBLE_EQ(UtcToLocalDate(zone, Utc(MakeTime(2004, 7, 1, 12))), Variant(MakeTime(2004, 7, 1, 12)));
}

TEST_F(DeviceTimeZoneTest, HostZoneFileServesWhenTheDeviceHasNone) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Australia/Sydney")) GTEST_SKIP() << "the host has no zone files";
  // No device zone is set in this test, so the platform has to turn to TZ. The months 10 and 4
  // below show that Sydney's southern rules arrived, and the two dates show 11 hours ahead in
  // January and 10 in July.
  ScopedEnvironment tz("TZ", "Australia/Sydney");
  DeviceTimeZone zone = Loaded();
  EXPECT_EQ(zone.bias, -600);
  EXPECT_EQ(zone.daylightRule.month, 10);
  EXPECT_EQ(zone.standardRule.month, 4);
  EXPECT_DOUBLE_EQ(UtcToLocalDate(zone, Utc(MakeTime(2004, 1, 15))), Variant(MakeTime(2004, 1, 15, 11)));
  EXPECT_DOUBLE_EQ(UtcToLocalDate(zone, Utc(MakeTime(2004, 7, 15))), Variant(MakeTime(2004, 7, 15, 10)));
}

TEST_F(DeviceTimeZoneTest, AllDayDateTurnsAtTheZonesTurningHour) {
  struct Case {
    const char* rule;
    SYSTEMTIME start;  // UTC
    SYSTEMTIME day;
  };
  // From the turning hour on, a UTC start belongs to the next day; before it, to its own. Twelve
  // hours ahead, midnight of 7 May is 12:00 UTC on 6 May, so 12 must turn. Thirteen ahead it is
  // 11:00, so 11 must. Twelve behind, midnight of 6 May is 12:00 UTC on that same day, so the turn
  // has to wait until 13. The hour itself is dropped: 11:30:15 becomes 00:30:15.
  const Case cases[] = {
      // Offset -720: turning hour 12.
      {"<+12>-12", MakeTime(2004, 5, 6, 11), MakeTime(2004, 5, 6)},
      {"<+12>-12", MakeTime(2004, 5, 6, 12), MakeTime(2004, 5, 7)},
      // Offset below -720: turning hour 11.
      {"<+13>-13", MakeTime(2004, 5, 6, 10), MakeTime(2004, 5, 6)},
      {"<+13>-13", MakeTime(2004, 5, 6, 11), MakeTime(2004, 5, 7)},
      // Offset 720 and more: turning hour 13.
      {"<-12>12", MakeTime(2004, 5, 6, 12), MakeTime(2004, 5, 6)},
      {"<-12>12", MakeTime(2004, 5, 6, 13), MakeTime(2004, 5, 7)},
      // Minutes and seconds stay as they were.
      {"UTC0", MakeTime(2004, 5, 6, 11, 30, 15), MakeTime(2004, 5, 6, 0, 30, 15)},
      {"UTC0", MakeTime(2004, 5, 6, 12, 30), MakeTime(2004, 5, 7, 0, 30)},
      // Local midnights stored in UTC land on their own day, in daylight saving too.
      {European, MakeTime(2004, 6, 30, 22), MakeTime(2004, 7, 1)},
      {European, MakeTime(2004, 12, 31, 23), MakeTime(2005, 1, 1)},
      {"EST5EDT,M3.2.0,M11.1.0", MakeTime(2004, 1, 10, 5), MakeTime(2004, 1, 10)},
      {Sydney, MakeTime(2004, 1, 9, 13), MakeTime(2004, 1, 10)},
  };
  for (const auto& c : cases) {
    SetDeviceZone(c.rule);
    DeviceTimeZone zone = Loaded();
    EXPECT_DOUBLE_EQ(AllDayDate(zone, Utc(c.start)), Variant(c.day)) << c.rule << " at " << Describe(c.start);
  }
}

// An all-day start is stored as the UTC instant of its local midnight; every day
// of 2024 must come back as its own day, in the zones furthest east and west too.
TEST_F(DeviceTimeZoneTest, AllDayDateIsTheLocalDayInEveryZone) {
  for (const char* name : {"Pacific/Kiritimati", "Pacific/Chatham", "Pacific/Tongatapu", "Pacific/Auckland",
                           "Europe/Berlin", "Australia/Sydney", "America/New_York", "Pacific/Pago_Pago"}) {
    if (!dates_test::HasZone(name)) GTEST_SKIP() << "the host has no zone file for " << name;
    const dates_test::HostZone host(name);
    DeviceTimeZone zone = Loaded();
    int wrong = 0;
    // The counter serves purely as a calendar: it is split with gmtime_r, which ignores TZ, so
    // changes in the tested zone cannot shift or repeat a day.
    for (time_t day = dates_test::UnixOf(2024, 1, 1); day < dates_test::UnixOf(2025, 1, 1); day += 86'400) {
      tm date{};
      ::gmtime_r(&day, &date);
      const SYSTEMTIME midnight = MakeTime(static_cast<WORD>(date.tm_year + 1900), static_cast<WORD>(date.tm_mon + 1),
                                           static_cast<WORD>(date.tm_mday));
      // Asks the host which UTC instant this local midnight is, giving the stored form of an
      // all-day start.
      const auto start = host.UtcOf(midnight);
      if (!start) continue;  // a zone that skips this midnight
      // The day is what counts: minutes of an offset that is no whole hour stay, as
      // they do at UTC+5:30.
      const DATE shown = AllDayDate(zone, dates_test::FileTimeOfUnix(*start));
      SYSTEMTIME shownTime{};
      VariantTimeToSystemTime(shown, &shownTime);
      // Chatham's midnight in standard time is 11:15 UTC on the day before, so a correct result
      // reads 00:15, and comparing the full time would fail.
      if (shownTime.wYear == midnight.wYear && shownTime.wMonth == midnight.wMonth && shownTime.wDay == midnight.wDay) {
        continue;
      }
      if (++wrong <= 3) {
        ADD_FAILURE() << name << ": the all-day start of " << Describe(midnight) << " shows as "
                      << Describe(shownTime);
      }
    }
    EXPECT_EQ(wrong, 0) << name << ": days shown wrong";
  }
}

TEST_F(DeviceTimeZoneTest, AllDayDateOfAnUnconvertibleStartIsNoDate) {
  SetDeviceZone("UTC0");
  DeviceTimeZone zone = Loaded();
  // File times with the top bit set are refused by the conversion to a system time, so the result
  // must be the no-date value rather than a made-up day.
  EXPECT_EQ(AllDayDate(zone, quorix::UnitsToFileTime(0x8000'0000'0000'0000ull)), NoDateVariantTime);
}

}  // namespace
