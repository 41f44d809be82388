// The device clock: the host's clock by default, fixed or offset by the device's
// settings so that "today" is what a test says.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/device_clock.h"
#include "platform/file_time.h"
#include "temp_device.h"
#include "time_test_support.h"

namespace {

using namespace quorix::testing;

// Reads the host clock directly, past the device's settings, as the reference the device clock is
// held against. Microseconds since 1970 times 10 give 100-nanosecond units, and the constant is
// the distance from 1601, where FILETIME starts, to 1970.
ULONGLONG HostNowUnits() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<ULONGLONG>(since1970.count()) * 10 + 116444736000000000ull;
}

ULONGLONG DeviceNowUnits() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return quorix::FileTimeToUnits(now);
}

SYSTEMTIME SystemNow() {
  SYSTEMTIME time{};
  GetSystemTime(&time);
  return time;
}

SYSTEMTIME LocalNow() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return time;
}

// The way to FILETIME ignores the weekday and the way back fills it in. Neither result is checked,
// so the time given must be a valid one from 1601 on.
SYSTEMTIME WithWeekday(SYSTEMTIME time) {
  FILETIME fileTime{};
  SystemTimeToFileTime(&time, &fileTime);
  FileTimeToSystemTime(&fileTime, &time);
  return time;
}

// GoogleTest builds a new fixture for each test, so each starts with its own device_.
class DeviceClock : public ::testing::Test {
 protected:
  TempDevice device_;
};

TEST_F(DeviceClock, FollowsTheHostClockWithoutSettings) {
  // Microsecond truncation on the host side may put "before" a few units late.
  const ULONGLONG before = HostNowUnits() - 10;
  const ULONGLONG now = DeviceNowUnits();
  // Truncation can leave this reading up to 9 units below a device reading taken in the same
  // microsecond; the 10 added units, one microsecond, cover that.
  const ULONGLONG after = HostNowUnits() + 10;
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST_F(DeviceClock, StandsStillAtAFixedUtcTime) {
  SetDeviceSetting(quorix::ClockFixedValue, u"2024-01-15 18:30:05.250Z");
  // The trailing Z makes the fixed time UTC, so the zone moves only the local reading. In POSIX
  // notation CET-1 lies one hour east of UTC, so 18:30 in January reads as 19:30.
  SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(Describe(SystemNow()), Describe(WithWeekday(MakeTime(2024, 1, 15, 18, 30, 5, 250))));
  EXPECT_EQ(Describe(LocalNow()), Describe(WithWeekday(MakeTime(2024, 1, 15, 19, 30, 5, 250))));
  EXPECT_EQ(DeviceNowUnits(), DeviceNowUnits());
}

TEST_F(DeviceClock, TakesAFixedTimeAsDeviceLocalTime) {
  SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char16_t* setting;
    SYSTEMTIME local;
    SYSTEMTIME utc;
  };
  // Without a Z the text is local time, and UTC follows from the zone's rule for that date: two
  // hours back in July, one in January. A date alone means midnight, so 29 February starts at
  // 23:00 UTC on the 28th.
  const Case cases[] = {
      {u"2024-07-01 09:00", MakeTime(2024, 7, 1, 9), MakeTime(2024, 7, 1, 7)},
      {u"2024-01-15T18:30:00", MakeTime(2024, 1, 15, 18, 30), MakeTime(2024, 1, 15, 17, 30)},
      {u"2024-02-29", MakeTime(2024, 2, 29), MakeTime(2024, 2, 28, 23)},
  };
  for (const auto& c : cases) {
    SetDeviceSetting(quorix::ClockFixedValue, c.setting);
    EXPECT_EQ(Describe(LocalNow()), Describe(WithWeekday(c.local))) << WideToUtf8(c.setting);
    EXPECT_EQ(Describe(SystemNow()), Describe(WithWeekday(c.utc))) << WideToUtf8(c.setting);
  }
}

TEST_F(DeviceClock, AddsTheOffsetToAFixedTime) {
  SetDeviceZone("UTC0");
  SetDeviceSetting(quorix::ClockFixedValue, u"2024-01-15 18:30");
  // The offset counts seconds, here three days, which takes the 15th to the 18th.
  SetRegistryDword(HKEY_LOCAL_MACHINE, DeviceSettingsKey, quorix::ClockOffsetValue, 3 * 86400);
  EXPECT_EQ(Describe(LocalNow()), Describe(WithWeekday(MakeTime(2024, 1, 18, 18, 30))));
  // A DWORD has no sign of its own, so the stored bits must be read as a signed number: 18:30 less
  // 60 seconds is 18:29.
  SetRegistryDword(HKEY_LOCAL_MACHINE, DeviceSettingsKey, quorix::ClockOffsetValue, static_cast<DWORD>(-60));
  EXPECT_EQ(Describe(LocalNow()), Describe(WithWeekday(MakeTime(2024, 1, 15, 18, 29))));
  // The offset may also be text with a sign; this replaces the DWORD under the same name.
  SetDeviceSetting(quorix::ClockOffsetValue, u"-86400");
  EXPECT_EQ(Describe(LocalNow()), Describe(WithWeekday(MakeTime(2024, 1, 14, 18, 30))));
}

TEST_F(DeviceClock, AddsTheOffsetToTheHostClock) {
  SetDeviceSetting(quorix::ClockOffsetValue, u"86400");
  // One day in 100-nanosecond units: 86400 seconds times 10,000,000. With an offset alone the
  // clock keeps running, so both bounds move by this much.
  const ULONGLONG day = 864'000'000'000ull;
  const ULONGLONG before = HostNowUnits() - 10 + day;
  const ULONGLONG now = DeviceNowUnits();
  const ULONGLONG after = HostNowUnits() + 10 + day;
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST_F(DeviceClock, IgnoresSettingsItCannotRead) {
  // A word, a month 13, text after the time, and a month and day of one digit. None may be taken
  // in part: each must leave the host clock in force.
  const char16_t* unreadable[] = {u"yesterday", u"2024-13-01 00:00", u"2024-01-15 18:30 local", u"2024-1-5"};
  // Stays in place for the whole loop, so an unreadable offset has to count as zero beside each
  // unreadable fixed time.
  SetDeviceSetting(quorix::ClockOffsetValue, u"soon");
  for (const char16_t* setting : unreadable) {
    SetDeviceSetting(quorix::ClockFixedValue, setting);
    const ULONGLONG before = HostNowUnits() - 10;
    const ULONGLONG now = DeviceNowUnits();
    const ULONGLONG after = HostNowUnits() + 10;
    EXPECT_LE(before, now) << WideToUtf8(setting);
    EXPECT_LE(now, after) << WideToUtf8(setting);
  }
}

}  // namespace
