// FirstOccurrence over real appointment records in a temporary device: timed and
// all-day series, single appointments, and every way it can fail.
#include "find/dates/first_occurrence.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "find/dates/minute_time.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "temp_device.h"
#include "test_store.h"
#include "time_test_support.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/time_zone_blob.h"

namespace {

using quorix::blobs::RecurrenceDescription;
using quorix::blobs::TimeZoneDescriptionFrom;
using quorix::blobs::WriteRecurrenceBlob;
using quorix::blobs::WriteTimeZoneBlob;
using quorix::testing::Describe;
using quorix::testing::MakeTime;
using quorix::testing::SetDeviceZone;
using records_test::MakeFileTime;
using records_test::TestDatabase;
using records_test::Values;

// Stores appointment records in a temporary device's database and compares what FirstOccurrence
// returns for a record id with a fixed local date. The fixture's Add turns an Appointment into a
// record and hands back its id. A timed series takes its first day and start offset from the
// pattern blob, moves from the zone in its own blob to the device zone, and needs both. An all-day
// series needs just the pattern, and a single appointment just its UTC start. SetDeviceZone has to
// run before FirstOccurrence where the expected value depends on the device's zone.
constexpr const char* European = "CET-1CEST,M3.5.0,M10.5.0/3";
// In these POSIX rules the sign counts hours west of Greenwich, so EST5 is UTC-5 and CET-1 is
// UTC+1. M3.2.0 is the second Sunday of March and M3.5.0 the last one, which leaves two weeks in
// March 2004, from the 14th to the 28th, when only New York has daylight saving.
constexpr const char* Eastern = "EST5EDT,M3.2.0,M11.1.0";

std::vector<BYTE> ZoneBlob(const char* rule) {
  TIME_ZONE_INFORMATION zone{};
  EXPECT_TRUE(quorix::TimeZoneFromPosixRule(rule, zone)) << rule;
  return WriteTimeZoneBlob(TimeZoneDescriptionFrom(zone));
}

// A daily series whose first day is the given date, at the given time of day.
std::vector<BYTE> DailyPattern(const SYSTEMTIME& firstDay, DWORD startOffset) {
  // Offsets are minutes after midnight and dates are minutes too, so 600 means 10:00 and 10 * 1440
  // ends the series ten days after its first day.
  RecurrenceDescription daily;
  daily.startDate = SystemTimeToMinutes(firstDay);
  daily.endDate = daily.startDate + 10 * 1440;
  daily.startTimeOffset = startOffset;
  daily.endTimeOffset = startOffset + 60;
  std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(daily);
  EXPECT_TRUE(blob.has_value());
  return blob.value_or(std::vector<BYTE>{});
}

// The start of an appointment as the editor stores it (UTC) and its other values.
struct Appointment {
  // The tests fill this by position, so the order of the fields matters. An empty optional leaves
  // the property out of the record, which differs from storing 0.
  FILETIME start{};
  std::optional<SHORT> recurring;
  std::optional<LONG> allDay;
  std::optional<std::vector<BYTE>> pattern;
  std::optional<std::vector<BYTE>> timeZone;
};

// Members are built in declaration order, so the device exists before the database and outlives
// it.
class FirstOccurrenceTest : public ::testing::Test {
 protected:
  FirstOccurrenceTest() : appointments_(AppointmentsDatabaseName) {}

  CEOID Add(const Appointment& appointment) {
    Values values;
    values.Text(PropertyId::Subject, u"Meeting");
    values.Time(PropertyId::AppointmentStart, appointment.start);
    if (appointment.recurring) values.Short(PropertyId::Recurring, *appointment.recurring);
    if (appointment.allDay) values.Long(PropertyId::AllDayEvent, *appointment.allDay);
    if (appointment.pattern) values.Blob(PropertyId::Recurrence, *appointment.pattern);
    if (appointment.timeZone) values.Blob(PropertyId::AppointmentTimeZone, *appointment.timeZone);
    return appointments_.Add(values);
  }

  quorix::testing::TempDevice device_;
  TestDatabase appointments_;
};

// Date and time of day to the second; the day of week must match the date.
void ExpectTime(const SYSTEMTIME& actual, const SYSTEMTIME& expected, const char* what) {
  EXPECT_EQ(Describe(actual).substr(0, 19), Describe(expected).substr(0, 19)) << what;
}

// A failure is reported as 1 January 4501 rather than by an error code, and here the whole
// description is compared, not just its first 19 characters.
void ExpectNoDate(const SYSTEMTIME& actual, const char* what) {
  EXPECT_EQ(Describe(actual), Describe(MakeTime(4501, 1, 1))) << what;
}

TEST_F(FirstOccurrenceTest, TimedSeriesMovesFromItsZoneIntoTheDevices) {
  SetDeviceZone(Eastern);
  struct Case {
    const char* name;
    SYSTEMTIME firstDay;
    DWORD startOffset;
    SYSTEMTIME expected;  // device local time
  };
  const Case cases[] = {
      // 10:00 in Berlin is 04:00 in New York, in winter and in summer.
      {"winter", MakeTime(2004, 3, 1), 600, MakeTime(2004, 3, 1, 4)},
      {"summer", MakeTime(2004, 7, 1), 600, MakeTime(2004, 7, 1, 4)},
      // Between the two starts of daylight saving the difference is 5 hours.
      {"New York already in summer time", MakeTime(2004, 3, 20), 600, MakeTime(2004, 3, 20, 5)},
      // An early start lands on the device's previous day.
      {"previous day", MakeTime(2004, 3, 1), 120, MakeTime(2004, 2, 29, 20)},
  };
  for (const Case& c : cases) {
    // The stored start, 1 January, matches none of the expected dates, so a result taken from it
    // instead of from the pattern would fail. In the last case 02:00 in Berlin is 01:00 UTC and
    // 20:00 in New York on 29 February.
    const CEOID id = Add({MakeFileTime(2004, 1, 1), 1, 0, DailyPattern(c.firstDay, c.startOffset), ZoneBlob(European)});
    ExpectTime(FirstOccurrence(id), c.expected, c.name);
  }
}

TEST_F(FirstOccurrenceTest, AllDaySeriesIsItsFirstDayWithoutShift) {
  SetDeviceZone("<+02>-2");
  // The stored start is local midnight of 1 March in UTC+2. The Eastern blob must have no effect:
  // converting from it would turn midnight into 05:00 UTC and 07:00 on the device.
  const CEOID id = Add({MakeFileTime(2004, 2, 29, 22), 1, 1, DailyPattern(MakeTime(2004, 3, 1), 0), ZoneBlob(Eastern)});
  ExpectTime(FirstOccurrence(id), MakeTime(2004, 3, 1), "all-day series on 2004-03-01");
  // No time-zone data is needed for an all-day series.
  const CEOID withoutZone = Add({MakeFileTime(2004, 2, 29, 22), 1, 1, DailyPattern(MakeTime(2004, 3, 1), 0), {}});
  ExpectTime(FirstOccurrence(withoutZone), MakeTime(2004, 3, 1), "all-day series without zone data");
  const CEOID withOffset = Add({MakeFileTime(2004, 2, 29, 22), 1, 1, DailyPattern(MakeTime(2004, 3, 1), 90), {}});
  ExpectTime(FirstOccurrence(withOffset), MakeTime(2004, 3, 1, 1, 30), "the start offset is added");
}

TEST_F(FirstOccurrenceTest, SingleAppointments) {
  SetDeviceZone("<+02>-2");
  // A timed appointment at 14:30 UTC shows at 16:30 on a device in UTC+2.
  const CEOID timed = Add({MakeFileTime(2004, 5, 6, 14, 30), {}, {}, {}, {}});
  ExpectTime(FirstOccurrence(timed), MakeTime(2004, 5, 6, 16, 30), "timed");
  // A recurring value of 0 must give the same result as a record without that property.
  const CEOID notRecurring = Add({MakeFileTime(2004, 5, 6, 14, 30), 0, 0, {}, {}});
  ExpectTime(FirstOccurrence(notRecurring), MakeTime(2004, 5, 6, 16, 30), "recurring 0");
  // An all-day appointment stored as local midnight in UTC, the evening before.
  const CEOID allDay = Add({MakeFileTime(2004, 5, 5, 22), {}, 1, {}, {}});
  ExpectTime(FirstOccurrence(allDay), MakeTime(2004, 5, 6), "all-day");
}

TEST_F(FirstOccurrenceTest, EveryFailureGivesTheNoDateValue) {
  SetDeviceZone(European);
  const std::vector<BYTE> daily = DailyPattern(MakeTime(2004, 3, 1), 600);
  std::vector<BYTE> otherCalendar = daily;
  // Byte 8 is the low byte of the calendar type; the rest of the pattern stays intact, so the
  // calendar alone causes the failure.
  otherCalendar[8] = 1;
  const std::vector<BYTE> europe = ZoneBlob(European);
  struct Case {
    const char* name;
    Appointment appointment;
  };
  // Each record has a valid start, so falling back to it would show up as a wrong date. The
  // 65-byte pattern lacks the last byte of the end offset, which fills bytes 62 to 65 of a daily
  // pattern, and the nine-byte one ends inside the calendar type.
  const Case cases[] = {
      {"timed series without time-zone data", {MakeFileTime(2004, 3, 1), 1, 0, daily, {}}},
      {"time-zone data of 43 bytes",
       {MakeFileTime(2004, 3, 1), 1, 0, daily, std::vector<BYTE>(europe.begin(), europe.begin() + 43)}},
      {"series without pattern", {MakeFileTime(2004, 3, 1), 1, 0, {}, europe}},
      {"pattern of 65 bytes",
       {MakeFileTime(2004, 3, 1), 1, 0, std::vector<BYTE>(daily.begin(), daily.begin() + 65), europe}},
      {"pattern of another calendar", {MakeFileTime(2004, 3, 1), 1, 0, otherCalendar, europe}},
      {"all-day series with a broken pattern", {MakeFileTime(2004, 3, 1), 1, 1, std::vector<BYTE>(9), europe}},
  };
  for (const Case& c : cases) ExpectNoDate(FirstOccurrence(Add(c.appointment)), c.name);

  const CEOID gone = Add({MakeFileTime(2004, 3, 1), {}, {}, {}, {}});
  // The id was valid until this point, which sets this case apart from id 0 below.
  appointments_.Delete(gone);
  ExpectNoDate(FirstOccurrence(gone), "record deleted");
  ExpectNoDate(FirstOccurrence(0), "record id 0");
}

// Uses TEST with its own device because the fixture would bring an appointments database along.
TEST(FirstOccurrenceWithoutDatabase, GivesTheNoDateValue) {
  quorix::testing::TempDevice device;
  ExpectNoDate(FirstOccurrence(1), "no appointments database");
}

TEST_F(FirstOccurrenceTest, UnavailableDeviceZoneFailsOnlyTimedSeries) {
  // Ten bytes stand where the device keeps its zone, so the zone can't be read. The timed series
  // needs it for the last step of its conversion; the all-day series never converts and still gets
  // its date.
  const BYTE broken[10] = {};
  quorix::testing::SetRegistryValue(HKEY_LOCAL_MACHINE, quorix::testing::DeviceSettingsKey, u"TimeZone", REG_BINARY,
                                    broken, sizeof broken);
  const CEOID timed =
      Add({MakeFileTime(2004, 3, 1), 1, 0, DailyPattern(MakeTime(2004, 3, 1), 600), ZoneBlob(European)});
  ExpectNoDate(FirstOccurrence(timed), "timed series");
  const CEOID allDay = Add({MakeFileTime(2004, 3, 1), 1, 1, DailyPattern(MakeTime(2004, 3, 1), 0), ZoneBlob(European)});
  ExpectTime(FirstOccurrence(allDay), MakeTime(2004, 3, 1), "all-day series");
}

}  // namespace
