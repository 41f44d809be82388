// The shift between an appointment's zone and the device's zone.
#include "find/dates/zone_shift.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "find/dates/minute_time.h"
#include "platform/file_time.h"
#include "platform/time_zone.h"
#include "host_zone_clock.h"
#include "time_test_support.h"

namespace {

using quorix::testing::Describe;
using quorix::testing::MakeTime;

// Turns a POSIX rule into zone data. A rule that cannot be read is reported as a failure, but the
// test goes on with the zone as it stands.
TIME_ZONE_INFORMATION Zone(const char* rule) {
  TIME_ZONE_INFORMATION zone{};
  EXPECT_TRUE(quorix::TimeZoneFromPosixRule(rule, zone)) << rule;
  return zone;
}

// A shift between two zones, filled the way the appointment's time-zone data and
// the device's zone fill it.
ZoneShift Between(const char* appointmentRule, const char* deviceRule) {
  // Bias is the number of minutes to add to local time to get UTC. The appointment's bias minus
  // the device's therefore moves a standard wall time from the first zone to the second: Eastern
  // to European is 300 - (-60) = 360.
  const TIME_ZONE_INFORMATION appointment = Zone(appointmentRule);
  const TIME_ZONE_INFORMATION device = Zone(deviceRule);
  ZoneShift shift;
  shift.appointment =
      ZoneShiftSideFromDates(appointment.DaylightBias, appointment.StandardDate, appointment.DaylightDate);
  shift.device = ZoneShiftSideFromDates(device.DaylightBias, device.StandardDate, device.DaylightDate);
  shift.biasDifference = appointment.Bias - device.Bias;
  return shift;
}

// POSIX offsets count west of Greenwich as positive, so CET is -1. M3.5.0 is the last Sunday of
// March, changing at 02:00 by default; /3 puts the October change at 03:00 on the daylight clock.
constexpr const char* European = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* Eastern = "EST5EDT,M3.2.0,M11.1.0";
// Daylight saving starts in October and ends in April, so it spans the turn of the year. The same
// rule is applied to whichever year is asked for.
constexpr const char* Sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

TEST(ZoneShift, SideWithoutTransitionDatesHasNoDaylightSaving) {
  SYSTEMTIME none{};
  SYSTEMTIME march{};
  march.wMonth = 3;
  // With no month in either date the side drops the -60 it was given and keeps a bias of 0, so the
  // bias cannot leak into a shift.
  const ZoneShiftSide plain = ZoneShiftSideFromDates(-60, none, none);
  EXPECT_FALSE(plain.hasDaylightSaving);
  EXPECT_EQ(plain.daylightBias, 0);
  EXPECT_EQ(plain.daylightRule.month, 0);
  const ZoneShiftSide halfRule = ZoneShiftSideFromDates(-60, none, march);
  EXPECT_TRUE(halfRule.hasDaylightSaving) << "either month makes daylight saving";
  EXPECT_EQ(halfRule.daylightBias, -60);
  // Building a side works out no transitions. The cached year stays 0 and southern stays false
  // until ShiftAt needs them.
  EXPECT_EQ(halfRule.cachedYear, 0);
  EXPECT_FALSE(halfRule.southern);
}

TEST(ZoneShift, ShiftsByTheBiasDifferenceAndBothDaylightBiases) {
  struct Case {
    const char* appointment;
    const char* device;
    SYSTEMTIME at;  // in the appointment's zone
    LONG expected;
  };
  // The expected shift is the bias difference, plus the appointment's daylight bias and minus the
  // device's, each only while that zone has daylight saving. Eastern to European in July is 360 -
  // 60 + 60 = 360; on 20 March 2010 it is 360 - 60 = 300. Sydney to UTC in January is -600 - 60 =
  // -660.
  const Case cases[] = {
      {European, European, MakeTime(2004, 7, 1, 12), 0},
      {European, European, MakeTime(2004, 1, 1, 12), 0},
      {Eastern, European, MakeTime(2010, 7, 1, 12), 360},
      {Eastern, European, MakeTime(2010, 1, 1, 12), 360},
      // Between the American and the European start of daylight saving only the
      // appointment's zone has moved its clocks.
      {Eastern, European, MakeTime(2010, 3, 20, 12), 300},
      {Sydney, "UTC0", MakeTime(2004, 1, 15, 12), -660},
      {Sydney, "UTC0", MakeTime(2004, 7, 15, 12), -600},
      {"UTC0", Sydney, MakeTime(2004, 1, 15, 12), 660},
      {"JST-9", "EST5", MakeTime(2004, 7, 1), -840},
  };
  for (const auto& c : cases) {
    // A fresh shift for each row, because ShiftAt stores the computed year in it and a leftover
    // cache could hide a wrong calculation.
    ZoneShift shift = Between(c.appointment, c.device);
    EXPECT_EQ(ShiftAt(shift, SystemTimeToMinutes(c.at)), c.expected)
        << c.appointment << " to " << c.device << " at " << Describe(c.at);
  }
}

TEST(ZoneShift, WindowsFollowTheLocalRulesAtTheirEdges) {
  ZoneShift shift = Between(European, "UTC0");
  struct Case {
    SYSTEMTIME at;
    LONG expected;
  };
  // The start minute belongs to daylight saving and the end minute does not. 02:59 on 31 October
  // happens twice and is read as daylight time, giving -60 - 60 = -120; from 03:00 the shift is
  // back to -60.
  const Case cases[] = {
      {MakeTime(2004, 3, 28, 1, 59), -60},
      {MakeTime(2004, 3, 28, 2, 0), -120},
      {MakeTime(2004, 10, 31, 2, 59), -120},
      {MakeTime(2004, 10, 31, 3, 0), -60},
  };
  for (const auto& c : cases) EXPECT_EQ(ShiftAt(shift, SystemTimeToMinutes(c.at)), c.expected) << Describe(c.at);
}

// The appointment's wall time every half hour of 2024, moved into the device's zone,
// against the host's zoneinfo. Wall times that the appointment's zone skips or
// repeats are left out: they have no single instant.
TEST(ZoneShift, DeviceTimesAgreeWithTheHostZonesThroughAYear) {
  const std::pair<const char*, const char*> pairs[] = {
      {"Australia/Sydney", "Europe/Berlin"},
      {"Europe/Berlin", "Australia/Sydney"},
      {"America/New_York", "Europe/Berlin"},
      {"Europe/Berlin", "America/New_York"},
  };
  for (const auto& [appointmentName, deviceName] : pairs) {
    // One absent zone skips the whole test, not just its own pair.
    if (!dates_test::HasZone(appointmentName) || !dates_test::HasZone(deviceName)) GTEST_SKIP() << "no zone files";
    TIME_ZONE_INFORMATION appointment{}, device{};
    ASSERT_TRUE(quorix::TimeZoneFromName(appointmentName, appointment));
    ASSERT_TRUE(quorix::TimeZoneFromName(deviceName, device));
    ZoneShift shift;
    shift.appointment =
        ZoneShiftSideFromDates(appointment.DaylightBias, appointment.StandardDate, appointment.DaylightDate);
    shift.device = ZoneShiftSideFromDates(device.DaylightBias, device.StandardDate, device.DaylightDate);
    shift.biasDifference = appointment.Bias - device.Bias;

    // Wall times of the appointment's zone and their instants, then the device's wall times.
    std::vector<std::pair<SYSTEMTIME, time_t>> instants;
    {
      // The inner scope ends the appointment's HostZone before the one for the device is made, so
      // the two do not exist at the same time.
      const dates_test::HostZone host(appointmentName);
      // Here wall is not an instant: it counts seconds as if the wall clock ran on UTC, so that
      // each half hour of the year gets its date fields without any zone rule. Only UtcOf turns
      // those fields into an instant.
      for (time_t wall = dates_test::UnixOf(2024, 1, 1); wall < dates_test::UnixOf(2025, 1, 1); wall += 30 * 60) {
        SYSTEMTIME at{};
        const FILETIME asFileTime = dates_test::FileTimeOfUnix(wall);
        FileTimeToSystemTime(&asFileTime, &at);
        if (const auto utc = host.UtcOf(at)) instants.emplace_back(at, *utc);
      }
    }
    const dates_test::HostZone host(deviceName);
    int wrong = 0;
    for (const auto& [at, utc] : instants) {
      const SYSTEMTIME expected = host.Local(utc);
      const DWORD minutes = SystemTimeToMinutes(at);
      SYSTEMTIME shown{};
      // The shift is added modulo 2^32, so a negative one works as a subtraction: -60 becomes
      // 0xFFFFFFC4, and adding it takes 60 minutes off.
      MinutesToSystemTime(minutes + static_cast<DWORD>(ShiftAt(shift, minutes)), shown);
      if (SystemTimeToMinutes(shown) == SystemTimeToMinutes(expected)) continue;
      // The first three wrong half hours of a pair are printed in full; the rest are only counted,
      // so one bad rule does not flood the output.
      if (++wrong <= 3) {
        ADD_FAILURE() << appointmentName << " " << Describe(at) << " is " << deviceName << " " << Describe(expected)
                      << ", shown as " << Describe(shown);
      }
    }
    EXPECT_EQ(wrong, 0) << appointmentName << " to " << deviceName << ": half hours shown wrong";
  }
}

TEST(ZoneShift, CachesEachSidesYearAndRemembersSouthern) {
  ZoneShift shift = Between(Sydney, European);
  // The result is ignored; the call is made for the transitions it stores in both sides.
  ShiftAt(shift, SystemTimeToMinutes(MakeTime(2004, 5, 1)));
  EXPECT_EQ(shift.appointment.cachedYear, 2004);
  EXPECT_EQ(shift.device.cachedYear, 2004);
  // Southern means that daylight saving begins later in the year than it ends. For Sydney in 2004
  // that is 3 October 02:00 against 4 April 03:00.
  EXPECT_TRUE(shift.appointment.southern);
  EXPECT_FALSE(shift.device.southern);
  EXPECT_EQ(shift.appointment.daylightMinutes, SystemTimeToMinutes(MakeTime(2004, 10, 3, 2)));
  EXPECT_EQ(shift.appointment.standardMinutes, SystemTimeToMinutes(MakeTime(2004, 4, 4, 3)));
  // A time in another year must replace the cached transitions; the first Sunday of October moves
  // from the 3rd to the 2nd.
  ShiftAt(shift, SystemTimeToMinutes(MakeTime(2005, 5, 1)));
  EXPECT_EQ(shift.appointment.cachedYear, 2005);
  EXPECT_EQ(shift.appointment.daylightMinutes, SystemTimeToMinutes(MakeTime(2005, 10, 2, 2)));

  ZoneShift fixed = Between("JST-9", "EST5");
  ShiftAt(fixed, SystemTimeToMinutes(MakeTime(2004, 5, 1)));
  EXPECT_EQ(fixed.appointment.cachedYear, 0) << "a side without daylight saving computes nothing";
}

TEST(ZoneShift, WrapsInsteadOfOverflowing) {
  // A stored zone may hold any bias at all.
  ZoneShift shift = Between(European, "UTC0");
  // In July the European daylight bias takes 60 from INT32_MIN, which wraps round to INT32_MAX -
  // 59. In January nothing is added and INT32_MIN comes back unchanged.
  shift.biasDifference = INT32_MIN;
  EXPECT_EQ(ShiftAt(shift, SystemTimeToMinutes(MakeTime(2004, 7, 1))), INT32_MAX - 59);
  EXPECT_EQ(ShiftAt(shift, SystemTimeToMinutes(MakeTime(2004, 1, 1))), INT32_MIN);
}

}  // namespace
