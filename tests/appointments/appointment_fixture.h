// A temporary device with an appointments database, the device zone fixed to
// UTC+2 without daylight saving, fixed user date and time formats, and builders
// for repeating appointments with changed occurrences.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

#include "find/dates/minute_time.h"
#include "find/records/property_ids.h"
#include "find/records/record_match.h"
#include "find/records/record_store.h"
#include "temp_device.h"
#include "test_store.h"
#include "time_test_support.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/time_zone_blob.h"

namespace appointments_test {

using quorix::blobs::ExceptionDescription;
using quorix::blobs::RecurrenceDescription;
using quorix::testing::MakeTime;
using records_test::MakeFileTime;
using records_test::TestDatabase;
using records_test::Values;

// The device's zone: UTC+2 all year.
inline constexpr const char* DeviceZone = "<+02>-2";

inline DWORD Minutes(const SYSTEMTIME& time) { return SystemTimeToMinutes(time); }

// The time-zone data of an appointment made in a zone given as a POSIX rule.
inline std::vector<BYTE> ZoneBlob(const char* rule) {
  TIME_ZONE_INFORMATION zone{};
  EXPECT_TRUE(quorix::TimeZoneFromPosixRule(rule, zone)) << rule;
  return quorix::blobs::WriteTimeZoneBlob(quorix::blobs::TimeZoneDescriptionFrom(zone));
}

// A weekly series from 2004-03-01 (a Monday) for ten weeks at startOffset, with
// the given changed occurrences (each also listed as deleted and modified, as the
// editor stores them).
inline std::vector<BYTE> WeeklyPattern(DWORD startOffset, std::vector<ExceptionDescription> exceptions) {
  RecurrenceDescription weekly;
  weekly.recurFrequency = quorix::blobs::RecurFrequencyWeekly;
  weekly.patternType = quorix::blobs::PatternTypeWeek;
  weekly.period = 1;
  weekly.dayMask = 0x02;
  weekly.startDate = Minutes(MakeTime(2004, 3, 1));
  weekly.endDate = weekly.startDate + 9 * 7 * 1440;
  weekly.startTimeOffset = startOffset;
  weekly.endTimeOffset = startOffset + 60;
  for (const ExceptionDescription& exception : exceptions) {
    weekly.deletedDates.push_back(exception.originalStart - exception.originalStart % 1440);
    weekly.modifiedDates.push_back(exception.start - exception.start % 1440);
  }
  weekly.exceptions = std::move(exceptions);
  std::optional<std::vector<BYTE>> blob = quorix::blobs::WriteRecurrenceBlob(weekly);
  EXPECT_TRUE(blob.has_value());
  return blob.value_or(std::vector<BYTE>{});
}

// A changed occurrence of week n (0 the first) of that series, moved to start.
inline ExceptionDescription ChangedOccurrence(int week, DWORD startOffset, const SYSTEMTIME& start) {
  ExceptionDescription exception;
  exception.originalStart = Minutes(MakeTime(2004, 3, 1)) + static_cast<DWORD>(week) * 7 * 1440 + startOffset;
  exception.start = Minutes(start);
  exception.end = exception.start + 60;
  return exception;
}

// One appointment record; values left empty are not stored.
struct Appointment {
  std::optional<WideString> subject;
  std::optional<WideString> location;
  FILETIME start = MakeFileTime(2004, 3, 1, 8);
  std::optional<SHORT> recurring;
  std::optional<LONG> allDay;
  std::optional<std::vector<BYTE>> pattern;
  std::optional<std::vector<BYTE>> timeZone;
  std::optional<std::string> notes;
};

class AppointmentTest : public ::testing::Test {
 protected:
  AppointmentTest() : appointments_(AppointmentsDatabaseName) {
    quorix::testing::SetDeviceZone(DeviceZone);
    quorix::testing::SetUserLocaleSetting(u"Locale", u"00000409");
    quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
    quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm:ss");
  }

  CEOID Add(const Appointment& appointment) {
    Values values;
    if (appointment.subject) values.Text(PropertyId::Subject, *appointment.subject);
    if (appointment.location) values.Text(PropertyId::Location, *appointment.location);
    values.Time(PropertyId::AppointmentStart, appointment.start);
    if (appointment.allDay) values.Long(PropertyId::AllDayEvent, *appointment.allDay);
    if (appointment.notes) values.TextBlob(PropertyId::Notes, *appointment.notes);
    if (appointment.pattern) values.Blob(PropertyId::Recurrence, *appointment.pattern);
    if (appointment.timeZone) values.Blob(PropertyId::AppointmentTimeZone, *appointment.timeZone);
    if (appointment.recurring) values.Short(PropertyId::Recurring, *appointment.recurring);
    return appointments_.Add(values);
  }

  RecordSearchContext Context() {
    RecordSearchContext context;
    context.searchCancelled = &cancelled_;
    return context;
  }

  quorix::testing::TempDevice device_;
  TestDatabase appointments_;
  std::atomic<int> cancelled_{0};
};

}  // namespace appointments_test
