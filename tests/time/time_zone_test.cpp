// The device time zone: POSIX rules, the device setting, the host's zone through
// TZ, and conversions between UTC and device local time.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/device_clock.h"
#include "platform/errors.h"
#include "platform/file_time.h"
#include "platform/locale_format.h"
#include "platform/time_zone.h"
#include "temp_device.h"
#include "time_test_support.h"

namespace {

using namespace quorix::testing;

// A yearly change date in the order in which the cases write it. The week runs from 1 to 5, where
// 5 means the last such weekday of the month, and day 0 is Sunday.
struct RuleDate {
  WORD month, week, dayOfWeek, hour, minute;
};

// Puts the rule into one string so that a failure shows the whole of it. In a rule wDay holds the
// week and not a day of the month. The year is included because 0 there marks a rule that holds
// yearly.
std::string DescribeRule(const SYSTEMTIME& date) {
  return "M" + std::to_string(date.wMonth) + "." + std::to_string(date.wDay) + "." + std::to_string(date.wDayOfWeek) +
         "/" + std::to_string(date.wHour) + ":" + std::to_string(date.wMinute) + " year " + std::to_string(date.wYear);
}

// Copies the expected date into a zeroed SYSTEMTIME and describes that, so both sides share one
// format and the expected year is 0.
std::string DescribeRule(const RuleDate& date) {
  SYSTEMTIME time{};
  time.wMonth = date.month;
  time.wDay = date.week;
  time.wDayOfWeek = date.dayOfWeek;
  time.wHour = date.hour;
  time.wMinute = date.minute;
  return DescribeRule(time);
}

// Biases are minutes to add to local time to get UTC, so zones east of Greenwich are negative: one
// hour ahead is -60. The daylight bias is added to the first one, and -60 there moves clocks an
// hour further ahead.
struct RuleCase {
  const char* rule;
  LONG bias;
  LONG daylightBias;
  RuleDate daylight;  // all zero: no daylight saving
  RuleDate standard;
  const char16_t* standardName;
  const char16_t* daylightName;
};

// The standard bias is expected to be 0 throughout: the whole standard offset is in Bias, and only
// the daylight difference is kept apart.
void ExpectZone(const TIME_ZONE_INFORMATION& zone, const RuleCase& c) {
  EXPECT_EQ(zone.Bias, c.bias) << c.rule;
  EXPECT_EQ(zone.StandardBias, 0) << c.rule;
  EXPECT_EQ(zone.DaylightBias, c.daylightBias) << c.rule;
  EXPECT_EQ(DescribeRule(zone.DaylightDate), DescribeRule(c.daylight)) << c.rule;
  EXPECT_EQ(DescribeRule(zone.StandardDate), DescribeRule(c.standard)) << c.rule;
  EXPECT_EQ(WideView(zone.StandardName), WideView(c.standardName)) << c.rule;
  EXPECT_EQ(WideView(zone.DaylightName), WideView(c.daylightName)) << c.rule;
}

// A change without a time happens at 02:00. Times outside the day move the weekday: -2 on a Sunday
// is Saturday 22:00, 26 on a Thursday is Friday 02:00, and 24 on a Saturday is Sunday 00:00. The
// daylight bias is the difference between the two offsets: 10:30 and 11 hours give -30. An offset
// such as -5:45 becomes -(5 * 60 + 45) = -345.
const RuleCase RuleCases[] = {
    {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, {3, 5, 0, 2, 0}, {10, 5, 0, 3, 0}, u"CET", u"CEST"},
    {"EST5EDT,M3.2.0,M11.1.0", 300, -60, {3, 2, 0, 2, 0}, {11, 1, 0, 2, 0}, u"EST", u"EDT"},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, {10, 1, 0, 2, 0}, {4, 1, 0, 3, 0}, u"AEST", u"AEDT"},
    {"JST-9", -540, 0, {}, {}, u"JST", u""},
    {"UTC0", 0, 0, {}, {}, u"UTC", u""},
    {"<+0545>-5:45", -345, 0, {}, {}, u"+0545", u""},
    {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 180, -60, {3, 5, 6, 22, 0}, {10, 5, 6, 23, 0}, u"-03", u"-02"},
    {"IST-2IDT,M3.4.4/26,M10.5.0", -120, -60, {3, 4, 5, 2, 0}, {10, 5, 0, 2, 0}, u"IST", u"IDT"},
    {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", 240, -60, {9, 1, 0, 0, 0}, {4, 1, 0, 0, 0}, u"-04", u"-03"},
    {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", -630, -30, {10, 1, 0, 2, 0}, {4, 1, 0, 2, 0}, u"LHST", u"LHDT"},
    // A daylight name without dates takes the usual default rule.
    {"EST5EDT", 300, -60, {3, 2, 0, 2, 0}, {11, 1, 0, 2, 0}, u"EST", u"EDT"},
    // Days of the year cannot be written as yearly platform rules: no daylight saving.
    {"XST3XDT,J60,J300", 180, 0, {}, {}, u"XST", u"XDT"},
};

TEST(PosixRule, GivesThePlatformsZone) {
  for (const auto& c : RuleCases) {
    TIME_ZONE_INFORMATION zone{};
    ASSERT_TRUE(quorix::TimeZoneFromPosixRule(c.rule, zone)) << c.rule;
    ExpectZone(zone, c);
  }
}

TEST(PosixRule, RefusesTextThatIsNoRule) {
  // In order: no text, no name, a name under three letters, no offset, month 13, week 6, weekday
  // 7, a start without an end, a trailing space, and an offset above 24 hours.
  const char* invalid[] = {"",
                           "1",
                           "AB1",
                           "CET",
                           "CET-1CEST,M13.1.0,M10.5.0",
                           "CET-1CEST,M3.6.0,M10.5.0",
                           "CET-1CEST,M3.5.7,M10.5.0",
                           "CET-1CEST,M3.5.0",
                           "CET-1CEST,M3.5.0,M10.5.0/3 ",
                           "CET-25"};
  for (const char* rule : invalid) {
    TIME_ZONE_INFORMATION zone{};
    // A mark that must survive: a refused rule leaves the caller's zone as it was.
    zone.Bias = 77;
    EXPECT_FALSE(quorix::TimeZoneFromPosixRule(rule, zone)) << rule;
    EXPECT_EQ(zone.Bias, 77) << rule;
  }
}

// A new device for each test, with no zone set. The host's TZ is not fixed here, so tests whose
// result depends on the host's zone set it themselves.
class DeviceZone : public ::testing::Test {
 protected:
  TempDevice device_;
};

TEST_F(DeviceZone, StoresTheZoneAndAnswersByTheClock) {
  TIME_ZONE_INFORMATION stored{};
  ASSERT_TRUE(quorix::TimeZoneFromPosixRule("CET-1CEST,M3.5.0,M10.5.0/3", stored));
  stored.StandardDate.wMilliseconds = 7;  // every field survives the round trip
  ASSERT_TRUE(SetTimeZoneInformation(&stored));
  struct Case {
    const char16_t* clock;
    DWORD answer;
  };
  // Both changes fall at 01:00 UTC: 02:00 at an hour ahead on 31 March, and 03:00 at two hours
  // ahead on 27 October 2024. The last minute before each and the change itself are tried, so the
  // new state must begin exactly at the change.
  const Case cases[] = {
      {u"2024-07-01 12:00Z", TIME_ZONE_ID_DAYLIGHT},
      {u"2024-01-15 12:00Z", TIME_ZONE_ID_STANDARD},
      {u"2024-03-31 00:59Z", TIME_ZONE_ID_STANDARD},
      {u"2024-03-31 01:00Z", TIME_ZONE_ID_DAYLIGHT},
      {u"2024-10-27 00:59Z", TIME_ZONE_ID_DAYLIGHT},
      {u"2024-10-27 01:00Z", TIME_ZONE_ID_STANDARD},
  };
  for (const auto& c : cases) {
    // Fixes the device's clock, because the answer says which half of the year the present lies
    // in. The Z marks the text as UTC, so the zone under test does not shift it.
    SetDeviceSetting(quorix::ClockFixedValue, c.clock);
    TIME_ZONE_INFORMATION zone{};
    EXPECT_EQ(GetTimeZoneInformation(&zone), c.answer) << WideToUtf8(c.clock);
    // Compares the whole structure, which includes the names and the odd millisecond set above.
    EXPECT_EQ(std::memcmp(&zone, &stored, sizeof zone), 0);
  }
}

TEST_F(DeviceZone, AnswersUnknownForAZoneWithoutDaylightSaving) {
  SetDeviceZone("JST-9");
  TIME_ZONE_INFORMATION zone{};
  // This is an answer and not a failure: the zone is filled in, and only TIME_ZONE_ID_INVALID
  // means that there is none.
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(zone.Bias, -540);
}

TEST_F(DeviceZone, SouthernZoneIsInDaylightSavingOverNewYear) {
  // Daylight saving starts in October and ends in April, so the start comes later in the year than
  // the end. The period then covers the time before the end and after the start, not the time
  // between them.
  SetDeviceZone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  struct Case {
    const char16_t* clock;
    DWORD answer;
  };
  const Case cases[] = {
      {u"2024-01-15 00:00Z", TIME_ZONE_ID_DAYLIGHT},
      {u"2024-07-15 00:00Z", TIME_ZONE_ID_STANDARD},
      // 2024-04-07 03:00 AEDT = 2024-04-06 16:00 UTC; 2024-10-06 02:00 AEST = 2024-10-05 16:00 UTC.
      {u"2024-04-06 15:59Z", TIME_ZONE_ID_DAYLIGHT},
      {u"2024-04-06 16:00Z", TIME_ZONE_ID_STANDARD},
      {u"2024-10-05 15:59Z", TIME_ZONE_ID_STANDARD},
      {u"2024-10-05 16:00Z", TIME_ZONE_ID_DAYLIGHT},
  };
  for (const auto& c : cases) {
    SetDeviceSetting(quorix::ClockFixedValue, c.clock);
    TIME_ZONE_INFORMATION zone{};
    EXPECT_EQ(GetTimeZoneInformation(&zone), c.answer) << WideToUtf8(c.clock);
  }
}

TEST_F(DeviceZone, UnreadableSettingMakesTheZoneUnavailable) {
  // Ten bytes are too few for a stored zone, so the setting is there but cannot be read. That must
  // be reported and not treated as a missing setting, which would bring in the host's zone.
  const BYTE shortValue[10] = {};
  SetRegistryValue(HKEY_LOCAL_MACHINE, DeviceSettingsKey, u"TimeZone", REG_BINARY, shortValue, sizeof shortValue);
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = 99;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  // The mark set above is unchanged: on failure the caller's structure is not written.
  EXPECT_EQ(zone.Bias, 99);
  const FILETIME utc = quorix::UnitsToFileTime(127283112000000000ull);
  FILETIME local{};
  // A conversion needs the same zone and fails with it, rather than silently taking local time for
  // UTC.
  EXPECT_FALSE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST_F(DeviceZone, FallsBackToTheHostZoneWhenCleared) {
  // The host's zone is fixed to one that differs from the device's in bias and in having daylight
  // saving, so the checks at the end can tell which one answered.
  ScopedEnvironment tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
  SetDeviceZone("JST-9");
  ASSERT_TRUE(quorix::ClearDeviceTimeZone());
  ASSERT_TRUE(quorix::ClearDeviceTimeZone()) << "clearing twice is fine";
  TIME_ZONE_INFORMATION zone{};
  // July lies in daylight time under the host's rule, while the cleared zone has none and would
  // answer unknown.
  SetDeviceSetting(quorix::ClockFixedValue, u"2024-07-01 12:00Z");
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(zone.Bias, 300);
}

TEST_F(DeviceZone, ReadsTheHostZoneFromTz) {
  const std::filesystem::path sydney = "/usr/share/zoneinfo/Australia/Sydney";
  if (!std::filesystem::exists(sydney)) GTEST_SKIP() << "the host has no zone files";
  struct Case {
    std::optional<std::string> tz;
    LONG bias;
    WORD daylightMonth;
  };
  // The zone may be given by name, with a leading colon, by its full path or as a rule. A daylight
  // month of 0 stands for no daylight saving.
  const Case cases[] = {
      {"Australia/Sydney", -600, 10},
      {":Australia/Sydney", -600, 10},
      {":" + sydney.string(), -600, 10},
      {"CET-1CEST,M3.5.0,M10.5.0/3", -60, 3},
      {"", 0, 0},                    // empty: UTC
      {"No/Such_Zone", 0, 0},        // neither a zone nor a rule: UTC
      {"../../etc/passwd", 0, 0},    // never leaves the zone folder
  };
  for (const auto& c : cases) {
    ScopedEnvironment tz("TZ", c.tz);
    TIME_ZONE_INFORMATION zone{};
    // The clock is not fixed, so whether the answer is standard or daylight depends on the day of
    // the run. Only failure is ruled out here, and the fields checked below do not change with the
    // season.
    ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(zone.Bias, c.bias) << c.tz.value_or("(unset)");
    EXPECT_EQ(zone.DaylightDate.wMonth, c.daylightMonth) << c.tz.value_or("(unset)");
  }
}

// The host's zone follows TZ from one call to the next as it is set, unset
// and set again: unset, it is the zone of /etc/localtime (UTC without one).
TEST_F(DeviceZone, HostZoneFollowsTzBeingSetAndUnset) {
  TIME_ZONE_INFORMATION localtime{};
  // The expected zone for the steps without TZ is read straight from the host's file, or is UTC if
  // that cannot be read, so the test holds on any host.
  if (!quorix::TimeZoneFromZoneFile("/etc/localtime", localtime)) {
    ASSERT_TRUE(quorix::TimeZoneFromPosixRule("UTC0", localtime));
  }
  // The steps cover set to unset, unset to unset, unset to set and the same value twice, so a zone
  // kept from the call before must be given up exactly when TZ has changed.
  const std::optional<std::string> steps[] = {std::nullopt, "JST-9", std::nullopt, std::nullopt, "<-03>3",
                                              "<-03>3", std::nullopt};
  for (const auto& step : steps) {
    ScopedEnvironment tz("TZ", step);
    // Starts as the host's file zone, and a step with a rule overwrites it.
    TIME_ZONE_INFORMATION expected = localtime;
    if (step) {
      ASSERT_TRUE(quorix::TimeZoneFromPosixRule(*step, expected));
    }
    TIME_ZONE_INFORMATION zone{};
    ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(zone.Bias, expected.Bias) << step.value_or("(unset)");
    EXPECT_EQ(WideView(zone.StandardName), WideView(expected.StandardName)) << step.value_or("(unset)");
  }
}

// One instant in UTC and the local time it should give, for converting in either direction.
struct LocalCase {
  const char* rule;
  SYSTEMTIME utc;
  SYSTEMTIME local;
  bool repeatedLocalTime = false;  // the way back takes the daylight-time instant
};

// Turns a literal into a FILETIME and reports one that is out of range along with its text.
FILETIME ToFileTime(const SYSTEMTIME& time) {
  FILETIME fileTime{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime)) << Describe(time);
  return fileTime;
}

// The conversion fills in the weekday, but MakeTime leaves it at 0 and Describe prints it.
// Clearing it lets results and literals compare equal.
SYSTEMTIME ToSystemTime(const FILETIME& fileTime) {
  SYSTEMTIME time{};
  EXPECT_TRUE(FileTimeToSystemTime(&fileTime, &time));
  time.wDayOfWeek = 0;
  return time;
}

TEST_F(DeviceZone, ConvertsWithTheBiasInForceAtTheInstant) {
  // The clock is not fixed, so the offset has to come from the instant converted: under the first
  // rule noon becomes 14:00 in July and 13:00 in January. On 28 March 00:59 gives 01:59 and a
  // minute later gives 03:00. Other rows cross the turn of the year, where the local date and the
  // UTC date lie in different years.
  const LocalCase cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 7, 1, 12), MakeTime(2004, 7, 1, 14)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 1, 1, 12), MakeTime(2004, 1, 1, 13)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 3, 28, 0, 59), MakeTime(2004, 3, 28, 1, 59)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 3, 28, 1, 0), MakeTime(2004, 3, 28, 3, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 10, 31, 0, 59), MakeTime(2004, 10, 31, 2, 59)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2004, 10, 31, 1, 0), MakeTime(2004, 10, 31, 2, 0), true},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", MakeTime(2004, 1, 15, 0), MakeTime(2004, 1, 15, 11)},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", MakeTime(2004, 7, 15, 0), MakeTime(2004, 7, 15, 10)},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", MakeTime(2003, 12, 31, 20), MakeTime(2004, 1, 1, 7)},
      {"EST5", MakeTime(2004, 7, 1, 10), MakeTime(2004, 7, 1, 5)},
      {"EST5", MakeTime(2004, 1, 1, 3), MakeTime(2003, 12, 31, 22)},
  };
  for (const auto& c : cases) {
    SetDeviceZone(c.rule);
    const FILETIME utc = ToFileTime(c.utc);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Describe(ToSystemTime(local)), Describe(c.local)) << c.rule << " at " << Describe(c.utc);
    // On 31 October 02:00 happens twice. The way back takes the daylight one, 00:00 UTC, and not
    // the 01:00 UTC this case began with.
    if (c.repeatedLocalTime) continue;
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Describe(ToSystemTime(back)), Describe(c.utc)) << c.rule << " from " << Describe(c.local);
  }
}

TEST_F(DeviceZone, ResolvesRepeatedAndSkippedLocalTimes) {
  SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The rule field stays empty because one zone, set above, serves both cases.
  const LocalCase cases[] = {
      // 02:30 occurs twice on 2004-10-31: daylight time is taken.
      {"", MakeTime(2004, 10, 31, 0, 30), MakeTime(2004, 10, 31, 2, 30)},
      // 02:30 never occurs on 2004-03-28: standard time is taken.
      {"", MakeTime(2004, 3, 28, 1, 30), MakeTime(2004, 3, 28, 2, 30)},
  };
  for (const auto& c : cases) {
    const FILETIME local = ToFileTime(c.local);
    FILETIME utc{};
    // The repeated 02:30 is taken at two hours ahead, giving 00:30 UTC, and the skipped 02:30 at
    // one hour ahead, giving 01:30 UTC.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(Describe(ToSystemTime(utc)), Describe(c.utc)) << Describe(c.local);
  }
}

TEST_F(DeviceZone, RefusesResultsOutsideTheFileTimeRange) {
  SetDeviceZone("EST5");
  // Zero is the first instant a FILETIME can hold, the start of 1601. Five hours behind UTC, its
  // local time would lie before that.
  const FILETIME start = quorix::UnitsToFileTime(0);
  FILETIME local{};
  EXPECT_FALSE(FileTimeToLocalFileTime(&start, &local));
  // The other direction needs a zone ahead of UTC: nine hours taken from zero would again be below
  // the range.
  SetDeviceZone("JST-9");
  FILETIME utc{};
  EXPECT_FALSE(LocalFileTimeToFileTime(&start, &utc));
}

// The device zone's bias as GetTimeZoneInformation and a conversion both see it:
// nothing when the zone is unavailable.
std::optional<LONG> ZoneBias() {
  TIME_ZONE_INFORMATION zone{};
  const bool answered = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
  const ULONGLONG noon = 127283112000000000ull;  // 2004-05-06 00:00 UTC
  const FILETIME utc = quorix::UnitsToFileTime(noon);
  FILETIME local{};
  const bool converted = FileTimeToLocalFileTime(&utc, &local) != FALSE;
  // Both calls must find the zone, or both must fail, since they answer from the same setting.
  EXPECT_EQ(answered, converted) << "the zone's answer and the conversion disagree";
  if (!answered || !converted) return std::nullopt;
  // A FILETIME counts units of 100 nanoseconds, 600 million to the minute. The casts to signed
  // come before the subtraction because local time may be behind UTC.
  const auto shiftMinutes = (static_cast<LONGLONG>(quorix::FileTimeToUnits(local)) - static_cast<LONGLONG>(noon)) /
                            600'000'000ll;
  // The bias runs from local time to UTC, so its sign is the opposite of the shift: three hours
  // ahead is a shift of 180 and a bias of -180. Callers must use zones without daylight saving, or
  // the season would enter the shift.
  EXPECT_EQ(-shiftMinutes, zone.Bias) << "a zone without daylight saving converts by its bias";
  return zone.Bias;
}

// The command with which another program (the device tool) removes the device's
// zone setting.
std::string ClearZoneCommand(const TempDevice& device) {
  const std::string tool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quorix-device").string();
  // The key and value name are those the zone setting is written under in these tests, so once the
  // tool has run the device has no zone of its own and the host's applies.
  return "'" + tool + "' --device '" + device.path().string() +
         "' reg delete 'HKLM\\Software\\Quorix\\Device' TimeZone >/dev/null";
}

// A settled stretch (one request of a search worker) keeps the zone it read; a
// change of the setting made meanwhile, here or by another program, shows from
// the next stretch on and at once outside one, and so do an unreadable setting,
// its repair and a switch to another device.
TEST_F(DeviceZone, SettledStretchesSeeAChangedZoneAtTheNextStretch) {
  ScopedEnvironment tz("TZ", "JST-9");  // the host's zone, for a device without the setting
  SetDeviceZone("UTC0");
  {
    quorix::SettledRegionalSettings settled;
    // This first read settles the zone for the block; the changes that follow must not show in it.
    EXPECT_EQ(ZoneBias(), 0);
    SetDeviceZone("<+03>-3");
    EXPECT_EQ(ZoneBias(), 0) << "changed here meanwhile";
    {
      quorix::SettledRegionalSettings nested;
      EXPECT_EQ(ZoneBias(), 0) << "a nested stretch is the same stretch";
    }
  }
  EXPECT_EQ(ZoneBias(), -180) << "outside a stretch";
  {
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(ZoneBias(), -180) << "the next stretch";
    const std::string command = ClearZoneCommand(device_);
    // The tool has finished when this returns, so the setting is already gone when the same
    // stretch is asked again.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ZoneBias(), -180) << "removed by another program meanwhile";
  }
  {
    quorix::SettledRegionalSettings settled;
    // Nine hours ahead is the TZ value set at the top, which is used now that the device has no
    // zone.
    EXPECT_EQ(ZoneBias(), -540) << "removed by another program: the host's zone";
  }
  const BYTE shortValue[10] = {};
  SetRegistryValue(HKEY_LOCAL_MACHINE, DeviceSettingsKey, u"TimeZone", REG_BINARY, shortValue, sizeof shortValue);
  {
    quorix::SettledRegionalSettings settled;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ZoneBias(), std::nullopt) << "an unreadable setting";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // Cleared again so that the second answer must set the error itself: a kept failure has to
    // report its reason just as the first read did.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ZoneBias(), std::nullopt) << "still unreadable, answered from what the stretch read";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  SetDeviceZone("<-0530>5:30");
  {
    quorix::SettledRegionalSettings settled;
    // Five and a half hours behind UTC gives 5 * 60 + 30 = 330. A failure kept by the previous
    // stretch must not outlive it.
    EXPECT_EQ(ZoneBias(), 330) << "repaired";
  }
  // A new device without a zone setting, so the host's zone answers again and not the 330 of the
  // first device.
  TempDevice other;
  {
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(ZoneBias(), -540) << "another device without the setting";
  }
}

// Each thread keeps its own settled zone: a worker's stretch that began before
// a change keeps its zone while a stretch begun after it, on another thread,
// sees the new one.
TEST_F(DeviceZone, ThreadsSettleTheirZonesApart) {
  SetDeviceZone("<+02>-2");
  // Written by the worker and read here after join(), which is what makes reading them without a
  // lock correct.
  std::optional<LONG> before, after;
  // The two promises fix the order: the worker reads the zone, this thread changes it, and the
  // worker reads again.
  std::promise<void> read, changed;
  // No ASSERT may stand between here and join(): it would leave the function while the thread is
  // still joinable, and destroying such a thread ends the program.
  std::thread worker([&] {
    quorix::SettledRegionalSettings settled;
    before = ZoneBias();
    read.set_value();
    // Waits inside the block, so the worker's stretch stays open while the setting changes.
    changed.get_future().wait();
    after = ZoneBias();
  });
  // The change must not come before the worker's first read, or both of its reads could show the
  // new zone.
  read.get_future().wait();
  SetDeviceZone("<+04>-4");
  {
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(ZoneBias(), -240) << "a stretch begun after the change";
  }
  changed.set_value();
  worker.join();
  EXPECT_EQ(before, -120);
  EXPECT_EQ(after, -120) << "the worker's stretch began before the change";
}

TEST_F(DeviceZone, AbsurdBiasesNeitherOverflowNorPretend) {
  TIME_ZONE_INFORMATION absurd{};
  ASSERT_TRUE(quorix::TimeZoneFromPosixRule("CET-1CEST,M3.5.0,M10.5.0/3", absurd));
  // Two such biases add up to -2^32, which does not fit in 32 bits, so the sum has to be formed in
  // a wider type. All three are equal, which makes the season irrelevant.
  absurd.Bias = absurd.StandardBias = absurd.DaylightBias = INT32_MIN;  // local = UTC + 2^32 minutes
  ASSERT_TRUE(SetTimeZoneInformation(&absurd));
  // 2^32 minutes at 600 million units each are about 2.58 * 10^18, which still fits in a signed
  // 64-bit number, so the shifted date is a valid result.
  const ULONGLONG shift = 0x1'0000'0000ull * 600'000'000ull;
  // 10:00 UTC on 6 May 2004, the same instant the clock is fixed to further down.
  const ULONGLONG may2004 = 127283112000000000ull;

  const FILETIME utc = quorix::UnitsToFileTime(may2004);
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(quorix::FileTimeToUnits(local), may2004 + shift);
  FILETIME back{};
  // The way back subtracts the shift, which is far larger than the time since 1601, so the result
  // would be negative.
  EXPECT_FALSE(LocalFileTimeToFileTime(&utc, &back)) << "before 1601";

  // The largest positive signed 64-bit value: any shift forward leaves the range, and the call
  // must fail instead of wrapping round.
  const FILETIME last = quorix::UnitsToFileTime(0x7FFF'FFFF'FFFF'FFFFull);
  EXPECT_FALSE(FileTimeToLocalFileTime(&last, &local)) << "beyond the range";

  SetDeviceSetting(quorix::ClockFixedValue, u"2004-05-06 10:00Z");
  SYSTEMTIME now{};
  // The present local time must take the same wide shift as the conversion, which puts it more
  // than 8,000 years ahead.
  GetLocalTime(&now);
  const FILETIME expected = quorix::UnitsToFileTime(may2004 + shift);
  SYSTEMTIME expectedTime{};
  ASSERT_TRUE(FileTimeToSystemTime(&expected, &expectedTime));
  // Both sides have had their weekday filled in, so here it is compared too and not cleared as in
  // ToSystemTime.
  EXPECT_EQ(Describe(now), Describe(expectedTime));
}

}  // namespace
