// Repeating appointments written by quorix-device from JSON and read back the way
// the find tool reads them: the stored pattern through RecurrenceWalker, the first
// occurrence, and the results a search builds for the series and its changed
// occurrences. Bad descriptions are refused before anything is written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "find/dates/first_occurrence.h"
#include "find/dates/recurrence_walker.h"
#include "find/records/appointment_results.h"
#include "find/records/property_ids.h"
#include "find/records/record_match.h"
#include "find/records/record_store.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "platform/registry.h"
#include "recording_walker.h"
#include "test_store.h"
#include "time_test_support.h"
#include "tools/blobs/civil_date.h"

namespace {

using device_tool_test::DeviceToolFixture;
using device_tool_test::ToolRun;
using recurrence_test::RecordingWalker;

// Owns copies of the properties the tests compare, so it stays valid after the read buffer is
// freed. A property the record lacks leaves its member empty, and the optional tells a stored 0
// from no value.
struct StoredAppointment {
  CEOID id = 0;
  std::u16string subject;
  std::optional<SHORT> recurring;
  std::vector<BYTE> pattern;
  std::vector<BYTE> zone;
};

// Every appointment record in store order, read through the object store.
std::vector<StoredAppointment> StoredAppointments() {
  std::vector<StoredAppointment> records;
  CEOID databaseId = 0;
  // CEDB_AUTOINCREMENT makes each read move on to the next record. A database that does not exist
  // gives the same empty list as one without records.
  HANDLE database = CeOpenDatabase(&databaseId, u"Appointments Database", 0, CEDB_AUTOINCREMENT, nullptr);
  if (database == INVALID_HANDLE_VALUE) return records;
  for (;;) {
    WORD count = 0;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    // With CEDB_ALLOWREALLOC and a null buffer the call allocates the memory, which the caller
    // must free; the null property list asks for every property.
    const CEOID id = CeReadRecordProps(database, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
    if (!id) break;
    StoredAppointment record;
    record.id = id;
    // The buffer starts with the array of values, and their strings and blobs point into the same
    // buffer, so whatever is kept must be copied before LocalFree.
    const auto* values = reinterpret_cast<const CEPROPVAL*>(buffer);
    for (WORD i = 0; i < count; ++i) {
      const CEBLOB& blob = values[i].val.blob;
      switch (values[i].propid) {
        case PropertyId::Subject: record.subject = values[i].val.lpwstr; break;
        case PropertyId::Recurring: record.recurring = values[i].val.iVal; break;
        case PropertyId::Recurrence: record.pattern.assign(blob.lpb, blob.lpb + blob.dwCount); break;
        case PropertyId::AppointmentTimeZone: record.zone.assign(blob.lpb, blob.lpb + blob.dwCount); break;
        default: break;
      }
    }
    LocalFree(buffer);
    records.push_back(std::move(record));
  }
  CloseHandle(database);
  return records;
}

// Midnight of a calendar day in minutes, the unit of the dates in a stored pattern. A date the
// conversion refuses becomes 0.
DWORD Day(int year, unsigned month, unsigned day) {
  return quorix::blobs::MidnightMinutes({year, month, day}).value_or(0);
}

// Reads a little-endian value. An offset too near the end records a test failure and gives 0
// instead of reading past the vector: with 2 bytes even offset 0 fails, as 0 + 4 > 2.
DWORD ReadDword(const std::vector<BYTE>& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) {
    ADD_FAILURE() << "no 32-bit value at " << offset << " of " << bytes.size() << " bytes";
    return 0;
  }
  return DWORD{bytes[offset]} | DWORD{bytes[offset + 1]} << 8 | DWORD{bytes[offset + 2]} << 16 |
         DWORD{bytes[offset + 3]} << 24;
}

// The published fields around the pattern-specific part (s bytes long).
struct PatternHeader {
  DWORD type = 0;  // pattern type and calendar type, as the reader takes them
  DWORD firstDateTime = 0;
  DWORD period = 0;
  DWORD endType = 0;
  DWORD occurrenceCount = 0;
  std::vector<DWORD> deleted;
  std::vector<DWORD> modified;
};

// Reads the blob by fixed offsets, independently of RecordingWalker, so a mistake shared by writer
// and walker can still show. A blob that is too short turns into failures from ReadDword.
PatternHeader ReadHeader(const std::vector<BYTE>& pattern) {
  PatternHeader header;
  header.type = ReadDword(pattern, 6);
  header.firstDateTime = ReadDword(pattern, 10);
  header.period = ReadDword(pattern, 14);
  // Type 0 has no pattern-specific part, type 3 has 8 bytes and the others 4. For a weekly pattern
  // (type 1) the end type is therefore read at 26, the occurrence count at 30 and the count of
  // deleted days at 38.
  const std::size_t s = header.type == 0 ? 0 : header.type == 3 ? 8 : 4;
  header.endType = ReadDword(pattern, 22 + s);
  header.occurrenceCount = ReadDword(pattern, 26 + s);
  std::size_t at = 34 + s;
  // Each list is a count followed by that many values, and the offset carries over to the next
  // list. With s = 0 and five deleted days the first count is at 34, its values fill 38 to 57, and
  // the second count is at 58.
  for (auto* list : {&header.deleted, &header.modified}) {
    const DWORD count = ReadDword(pattern, at);
    at += 4;
    // Stopping at a recorded failure keeps a wrong count from running on through millions of reads
    // past the end.
    for (DWORD i = 0; i < count && !::testing::Test::HasFailure(); ++i, at += 4) list->push_back(ReadDword(pattern, at));
  }
  return header;
}

// Builds the text RecordingWalker is expected to record for the series itself. Dates are midnights
// in minutes and offsets are minutes from midnight, so 10:00 to 11:00 appears as 600 and 660.
std::string SeriesCall(DWORD startDate, DWORD startOffset, DWORD endDate, DWORD endOffset) {
  return "series " + std::to_string(startDate) + " " + std::to_string(startOffset) + " " + std::to_string(endDate) +
         " " + std::to_string(endOffset);
}

std::string TimeText(const SYSTEMTIME& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute);
  return text;
}

// Low byte first, without byte order mark or terminator: "Hall" becomes 8 bytes beginning 48 00.
std::vector<BYTE> Utf16Bytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

// Low byte first, so 15 becomes 0F 00 00 00.
std::vector<BYTE> DwordBytes(DWORD value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

// Adds the load step the tests share: the JSON goes in as the tool's input and is read back from
// the object store, not from anything the tool prints.
class SeriesFromJsonTest : public DeviceToolFixture {
 protected:
  // Loads the appointments (a JSON list) and returns what the store then holds.
  std::vector<StoredAppointment> LoadAppointments(const std::string& appointments) {
    const ToolRun run = Run({"load", "-"}, "{\"appointments\": " + appointments + "}");
    // Not an ASSERT, because a fatal assertion cannot be used in a function that returns a value.
    // Callers check the number of records before indexing.
    EXPECT_EQ(run.status, 0) << run.err;
    return StoredAppointments();
  }
};

// One load stores every case, then each pattern is read three ways: raw fields, the walker's calls
// and ReadSeriesDates. As an example, every second day from 27 February 2024 gives 27 and 29
// February, 2 and 4 March; 6 March is past the last date, so the count is 4 and the end date 4
// March.
TEST_F(SeriesFromJsonTest, SeriesRulesBecomeTheStoredPattern) {
  // The end date expected for a series with neither a count nor a last date.
  constexpr DWORD Never = 0x5AE980DF;
  struct Case {
    const char* name;
    const char* recurrence;
    // 0 for daily, 1 for weekly, 2 for a fixed day of the month and 3 for an nth weekday; yearly
    // rules share 2 and 3 with the monthly ones.
    DWORD type;
    // The unit depends on the type: minutes for daily rules (every second day is 2 * 1440 = 2880),
    // weeks for weekly ones and months for the rest, so a yearly rule has 12.
    DWORD period;
    // Where the series falls within its period, not a date of its own. Weekly rules take the
    // remainder of a week's first day: 5 May 2024 is the Sunday before Monday 6 May, and 10080 is
    // one week in minutes, 20160 two. Yearly rules use the first of the month in 1601, and a
    // period of one day or one month leaves 0.
    DWORD firstDateTime;
    // 0x2021 when the JSON gives a last date, 0x2022 when it gives a count, 0x2023 when it gives
    // neither.
    DWORD endType;
    // Taken from the count or worked out from the last date: the second Tuesdays of March up to
    // the end of 2026 fall on the 12th, 11th and 10th, so 3. The endless series is expected to
    // hold 10.
    DWORD occurrenceCount;
    // Can be later than the JSON's firstDate: a Monday series begun on Wednesday 1 May 2024 starts
    // on 6 May.
    DWORD startDate;  // the first occurrence's day
    // A day the month lacks is replaced by the month's last one, so the 31st becomes 29 February
    // in 2024, and 29 February becomes 28 February in 2025.
    DWORD endDate;    // the last one's
    DWORD startOffset;
    // Equals the start when the JSON has no endTime, as in the case with 435 twice; 1440 is
    // midnight at the end of the day.
    DWORD endOffset;
  } cases[] = {
      {"weekly on Mondays, begun on a Wednesday",
       R"({"type": "weekly", "days": ["monday"], "firstDate": "2024-05-01", "count": 3, "startTime": "10:00", "endTime": "11:00"})",
       1, 1, Day(2024, 5, 5) % 10080, 0x2022, 3, Day(2024, 5, 6), Day(2024, 5, 20), 600, 660},
      {"every other week on Monday and Thursday, weeks from Monday",
       R"({"type": "weekly", "period": 2, "days": ["mon", "thu"], "firstDayOfWeek": "monday", "firstDate": "2024-05-06",
           "count": 4, "startTime": 480, "endTime": 510})",
       1, 2, Day(2024, 5, 6) % 20160, 0x2022, 4, Day(2024, 5, 6), Day(2024, 5, 23), 480, 510},
      {"every second day until a day that is not one",
       R"({"type": "daily", "period": 2, "firstDate": "2024-02-27", "lastDate": "2024-03-05", "startTime": "07:15"})",
       0, 2880, Day(2024, 2, 27) % 2880, 0x2021, 4, Day(2024, 2, 27), Day(2024, 3, 4), 435, 435},
      {"the 31st of each month through a leap February",
       R"({"type": "monthly", "dayOfMonth": 31, "firstDate": "2024-01-31", "count": 3, "startTime": "09:00", "endTime": "09:30"})",
       2, 1, 0, 0x2022, 3, Day(2024, 1, 31), Day(2024, 3, 31), 540, 570},
      {"the last Friday of each month",
       R"({"type": "monthlyNth", "days": ["friday"], "week": "last", "firstDate": "2024-05-01", "count": 2, "startTime": "16:00", "endTime": "17:00"})",
       3, 1, 0, 0x2022, 2, Day(2024, 5, 31), Day(2024, 6, 28), 960, 1020},
      {"each year on 29 February, which 2025 lacks",
       R"({"type": "yearly", "dayOfMonth": 29, "firstDate": "2024-02-29", "count": 2, "startTime": "00:00", "endTime": 1440})",
       2, 12, Day(1601, 2, 1), 0x2022, 2, Day(2024, 2, 29), Day(2025, 2, 28), 0, 1440},
      {"the second Tuesday of March each year",
       R"({"type": "yearlyNth", "days": [2], "week": 2, "firstDate": "2024-03-01", "lastDate": "2026-12-31", "startTime": "12:00", "endTime": "13:00"})",
       3, 12, Day(1601, 3, 1), 0x2021, 3, Day(2024, 3, 12), Day(2026, 3, 10), 720, 780},
      {"a daily series that never ends",
       R"({"type": "daily", "firstDate": "2024-05-06", "startTime": "08:00", "endTime": "08:15"})",
       0, 1440, 0, 0x2023, 10, Day(2024, 5, 6), Never, 480, 495},
  };
  std::string appointments = "[";
  for (const Case& c : cases) {
    // The string starts as "[", so a size above 1 means an item is already there and a comma is
    // due. The names are pasted in unescaped and must hold no quotes or backslashes.
    appointments += std::string(appointments.size() > 1 ? "," : "") + R"({"subject": ")" + c.name +
                    R"(", "start": "2024-05-06T08:00:00Z", "timeZone": {"posix": "UTC0"}, "recurrence": )" +
                    c.recurrence + "}";
  }
  const std::vector<StoredAppointment> stored = LoadAppointments(appointments + "]");
  // Records are matched to cases by index, so a missing one must end the test here.
  ASSERT_EQ(stored.size(), std::size(cases));

  for (std::size_t i = 0; i < stored.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stored[i].recurring, SHORT{1}) << "a described series marks the appointment as repeating";
    const PatternHeader header = ReadHeader(stored[i].pattern);
    EXPECT_EQ(header.type, c.type);
    EXPECT_EQ(header.period, c.period);
    EXPECT_EQ(header.firstDateTime, c.firstDateTime);
    EXPECT_EQ(header.endType, c.endType);
    EXPECT_EQ(header.occurrenceCount, c.occurrenceCount);
    EXPECT_TRUE(header.deleted.empty() && header.modified.empty());

    RecordingWalker walker(stored[i].pattern);
    EXPECT_EQ(walker.Walk(), WalkCompleted);
    // Without changed occurrences the walk must make exactly this one call, with no "begin" or
    // "end" after it.
    EXPECT_EQ(walker.calls(), std::vector<std::string>{SeriesCall(c.startDate, c.startOffset, c.endDate, c.endOffset)});
    const std::optional<SeriesDates> dates =
        ReadSeriesDates(stored[i].pattern.data(), static_cast<DWORD>(stored[i].pattern.size()));
    ASSERT_TRUE(dates.has_value());
    EXPECT_EQ(dates->startDate, c.startDate);
    EXPECT_EQ(dates->endDate, c.endDate);
  }
}

// The series runs for ten days from 6 May, 09:00 to 09:15. Whatever a change leaves out comes from
// the series: 8 May, given by its date alone, keeps both times, and 13 May, given a start of 0,
// ends 15 minutes after it.
TEST_F(SeriesFromJsonTest, ChangedOccurrencesCarryEachOverride) {
  const std::vector<StoredAppointment> stored = LoadAppointments(R"([
    {"subject": "Standup", "start": "2024-05-06T07:00:00Z", "timeZone": {"posix": "UTC0"},
     "recurrence": {"type": "daily", "firstDate": "2024-05-06", "count": 10, "startTime": "09:00", "endTime": "09:15",
       "deleted": ["2024-05-12", "2024-05-07"],
       "exceptions": [
         {"date": "2024-05-10", "start": "2024-05-09T14:00", "end": "2024-05-09T14:30",
          "subject": "Standup with the board", "meetingType": 1, "reminder": 15, "reminderSet": true,
          "location": "Hall", "busyStatus": "busy", "allDay": false, "notes": "Gear ratios"},
         {"date": "2024-05-08"},
         {"date": "2024-05-13", "start": 0, "allDay": true, "notes": {"hex": "0102"}}]}}])");
  ASSERT_EQ(stored.size(), 1u);
  const std::vector<BYTE>& pattern = stored[0].pattern;

  const PatternHeader header = ReadHeader(pattern);
  // A changed day is listed as deleted too, since the regular occurrence no longer takes place
  // there: 7 and 12 May come from "deleted", the 8th, 10th and 13th from "exceptions".
  EXPECT_EQ(header.deleted, (std::vector<DWORD>{Day(2024, 5, 7), Day(2024, 5, 8), Day(2024, 5, 10), Day(2024, 5, 12),
                                                Day(2024, 5, 13)}))
      << "deleted and changed days, sorted";
  // 10 May moved to 9 May, 8 May stayed, and the start of 0 lies on day 0, which sorts first.
  EXPECT_EQ(header.modified, (std::vector<DWORD>{0, Day(2024, 5, 8), Day(2024, 5, 9)}))
      << "the changed occurrences' new days, sorted";

  // Notes given as text are stored as UTF-16 behind the byte order mark FF FE; notes given as hex
  // get no mark, as the last occurrence shows.
  std::vector<BYTE> notes = {0xFF, 0xFE};
  for (const BYTE byte : Utf16Bytes(u"Gear ratios")) notes.push_back(byte);
  const DWORD may8 = Day(2024, 5, 8) + 540;
  // The calls keep the order of the JSON list (10, 8, 13 May) although both day lists are sorted.
  // "busy" is stored as 2, a false "allDay" is still an override and is written as 0, and
  // "meetingType" is expected to produce no call.
  const std::vector<std::string> expected = {
      SeriesCall(Day(2024, 5, 6), 540, Day(2024, 5, 15), 555),
      "begin",
      "times " + std::to_string(Day(2024, 5, 9) + 840) + " " + std::to_string(Day(2024, 5, 9) + 870),
      RecordingWalker::FieldCall(ExceptionFieldSubject, Utf16Bytes(u"Standup with the board")),
      RecordingWalker::FieldCall(ExceptionFieldReminderDelta, DwordBytes(15)),
      RecordingWalker::FieldCall(ExceptionFieldReminderSet, DwordBytes(1)),
      RecordingWalker::FieldCall(ExceptionFieldLocation, Utf16Bytes(u"Hall")),
      RecordingWalker::FieldCall(ExceptionFieldBusyStatus, DwordBytes(2)),
      RecordingWalker::FieldCall(ExceptionFieldAllDay, DwordBytes(0)),
      RecordingWalker::FieldCall(ExceptionFieldNotes, notes),
      "end",
      "begin",
      "times " + std::to_string(may8) + " " + std::to_string(may8 + 15),  // unchanged times, no field
      "end",
      "begin",
      "times 0 15",
      RecordingWalker::FieldCall(ExceptionFieldAllDay, DwordBytes(1)),
      RecordingWalker::FieldCall(ExceptionFieldNotes, {0x01, 0x02}),
      "end",
  };
  RecordingWalker walker(pattern);
  EXPECT_EQ(walker.Walk(), WalkCompleted);
  EXPECT_EQ(walker.calls(), expected);
}

// One line of the results list as the user sees it.
struct Shown {
  ItemKind kind;
  std::string description;
  std::string detail;
};

bool operator==(const Shown& a, const Shown& b) {
  return a.kind == b.kind && a.description == b.description && a.detail == b.detail;
}
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Shown;
// without it a failed comparison would print raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{" << static_cast<int>(shown.kind) << ", " << shown.description << ", " << shown.detail << "}";
}

// Fixes the device zone and the date and time formats, on which the expected detail texts depend,
// and runs the search steps over what was loaded.
class LoadedSeriesTest : public SeriesFromJsonTest {
 protected:
  LoadedSeriesTest() {
    // The device runs on UTC; the series was made in Central Europe, on summer time
    // in May, so its occurrences show two hours earlier.
    quorix::testing::SetDeviceZone("UTC0");
    quorix::testing::SetUserLocaleSetting(u"Locale", u"00000409");
    quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
    quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm:ss");
  }

  // Searches the appointments as the appointments worker does (scan, then build the
  // results of each hit) and lists what would be shown.
  std::vector<Shown> Search(WideStringView typed) {
    // Stays 0, so no search is cut short. The context holds its address, so it must live as long
    // as the context.
    std::atomic<int> cancelled{0};
    RecordSearchContext context;
    context.searchCancelled = &cancelled;
    const WideString text = CaseFolded(typed);
    CEOID databaseId = 0;
    DatabaseHandle scan = OpenDatabaseByName(AppointmentsDatabaseName, 0, true, &databaseId);
    EXPECT_TRUE(scan.IsOpen());
    RecordHitList hits;
    ScanDatabase(context, scan.get(), databaseId, text, hits);
    DatabaseHandle read = OpenDatabaseByName(AppointmentsDatabaseName, 0, false, &databaseId);
    std::vector<Shown> shown;
    const AppointmentLabels labels{u"Appointment", u"All day"};
    for (const RecordHit& hit : hits) {
      FindResultList results;
      // A hit that gives nothing to show is passed over. One hit can also give several results:
      // "team" matches the series and its changed occurrence in the same record.
      if (!BuildAppointmentResults(context, labels, text, read.get(), databaseId, hit.recordId, hit.matchFlags, results)) {
        continue;
      }
      for (const auto& result : results) {
        shown.push_back({result->kind, WideToUtf8(result->description), WideToUtf8(result->detail)});
      }
    }
    return shown;
  }
};

// A bias of -60 plus a daylight bias of -60 puts local time in May 120 minutes ahead of UTC. 10:00
// therefore shows as 08:00, and the changed occurrence, moved to 14 May at 11:00, as 09:00.
TEST_F(LoadedSeriesTest, TheSeriesAndItsChangedOccurrenceAreFound) {
  const std::vector<StoredAppointment> stored = LoadAppointments(R"([
    {"subject": "Team meeting", "location": "Room 4", "start": "2024-05-06T08:00:00Z",
     "timeZone": {"bias": -60, "daylightBias": -60,
                  "standardDate": {"month": 10, "week": 5, "dayOfWeek": "sunday", "hour": 3},
                  "daylightDate": {"month": 3, "week": 5, "dayOfWeek": "sunday", "hour": 2}},
     "recurrence": {"type": "weekly", "days": ["monday"], "firstDate": "2024-05-06", "count": 8,
                    "startTime": "10:00", "endTime": "11:00", "deleted": ["2024-05-27"],
                    "exceptions": [{"date": "2024-05-13", "start": "2024-05-14T11:00", "end": "2024-05-14T12:00",
                                    "subject": "Team meeting with the auditors", "location": "Room 2",
                                    "notes": "Bring the gear ratio figures"}]}},
    {"subject": "Dentist", "start": "2024-05-07T12:00:00Z"}])");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].zone.size(), 48u);

  const SYSTEMTIME first = FirstOccurrence(stored[0].id);
  EXPECT_EQ(TimeText(first), "2024-05-06 08:00") << "10:00 in Central European summer time on a UTC device";

  // Notes have to be searched too, since "gear ratio" stands nowhere but in the changed
  // occurrence's notes.
  records_test::ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // "auditors" occurs just in the changed subject, so the series itself is not listed. "gear
  // ratio" and "room 2" match the changed notes and location; the result then carries the changed
  // time with the subject of the series.
  struct Case {
    const char16_t* text;
    std::vector<Shown> shown;
  } cases[] = {
      {u"team", {{ItemKind::Appointment, "Team meeting", "2024-05-06  08:00"},
                 {ItemKind::Appointment, "Team meeting with the auditors", "2024-05-14  09:00"}}},
      {u"auditors", {{ItemKind::Appointment, "Team meeting with the auditors", "2024-05-14  09:00"}}},
      {u"gear ratio", {{ItemKind::Appointment, "Team meeting", "2024-05-14  09:00"}}},
      {u"room 2", {{ItemKind::Appointment, "Team meeting", "2024-05-14  09:00"}}},
      {u"dentist", {{ItemKind::Appointment, "Dentist", "2024-05-07  12:00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    EXPECT_EQ(Search(c.text), c.shown);
  }
}

// Each bad appointment follows a good one and stands between valid sections, so anything written
// before the whole description was checked would show. As an example, a daily series of 3 from 6
// May covers the 6th, 7th and 8th, so deleting the 9th is refused.
TEST_F(SeriesFromJsonTest, BadDescriptionsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* appointment;
    const char* message;  // part of the error
  } cases[] = {
      {R"({"recurrence": {"type": "weekly", "days": ["monday"], "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"date": "2024-05-07"}]}})",
       "changed day 2024-05-07 is not an occurrence"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "count": 3, "startTime": "10:00",
           "deleted": ["2024-05-09"]}})",
       "deleted day 2024-05-09 is not an occurrence"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "deleted": ["2024-05-08"], "exceptions": [{"date": "2024-05-08"}]}})",
       "more than once"},
      {R"({"recurrence": {"type": "fortnightly", "firstDate": "2024-05-06", "startTime": "10:00"}})", "is not one of"},
      {R"({"recurrence": {"type": "daily", "every": 2, "firstDate": "2024-05-06", "startTime": "10:00"}})",
       "unknown key \"every\""},
      {R"({"recurrence": {"type": "daily", "startTime": "10:00"}})", "\"firstDate\""},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06"}})", "\"startTime\" is missing"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06T10:00Z", "startTime": "10:00"}})", "leave out the Z"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06T10:00", "startTime": "10:00"}})", "is a date"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-02-30", "startTime": "10:00"}})", "out of range"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "25:00"}})", "\"startTime\" is a time"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00", "endTime": "09:00"}})",
       "must not end before it starts"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "count": 2, "lastDate": "2024-06-01", "startTime": "10:00"}})",
       "not both"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "count": 0, "startTime": "10:00"}})",
       "\"count\" must be a whole number from 1 to 999"},
      {R"({"recurrence": {"type": "weekly", "firstDate": "2024-05-06", "startTime": "10:00"}})", "name at least one day"},
      {R"({"recurrence": {"type": "weekly", "days": ["someday"], "firstDate": "2024-05-06", "startTime": "10:00"}})",
       "not a day of the week"},
      {R"({"recurrence": {"type": "monthlyNth", "days": [5], "week": 6, "firstDate": "2024-05-06", "startTime": "10:00"}})",
       "\"week\" must be a whole number from 1 to 5"},
      {R"({"recurrence": {"type": "monthly", "firstDate": "2024-05-06", "startTime": "10:00"}})", "day of the month"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "lastDate": "2024-05-01", "startTime": "10:00"}})",
       "before the first"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00", "exceptions": {}}})",
       "\"exceptions\" is a list"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"date": "2024-05-07", "colour": "red"}]}})",
       "exception 1: unknown key \"colour\""},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"start": "2024-05-07T10:00"}]}})",
       "\"date\""},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"date": "2024-05-07", "subject": 7}]}})",
       "\"subject\" needs a text"},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"date": "2024-05-07", "busyStatus": "asleep"}]}})",
       "\"busyStatus\""},
      {R"({"recurrence": {"type": "daily", "firstDate": "2024-05-06", "startTime": "10:00",
           "exceptions": [{"date": "2024-05-07", "start": "2024-05-07T12:00", "end": "2024-05-07T11:00"}]}})",
       "ends before it starts"},
      {R"({"recurrence": 5})", "recurrence: an object was expected"},
      {R"({"recurrence": "0g"})", "is not hex"},
      {R"({"timeZone": {"bias": -60, "standardDate": {"month": 10, "week": 5}}})", "give both"},
      {R"({"timeZone": {"bias": 3000}})", "\"bias\" must be a whole number from -1440 to 1440"},
      {R"({"timeZone": {"daylightBias": -60}})", "\"bias\""},
      {R"({"timeZone": {"bias": 0, "standardDate": {"month": 13, "week": 5}, "daylightDate": {"month": 3, "week": 5}}})",
       "\"month\" must be a whole number from 1 to 12"},
      {R"({"timeZone": {"posix": "not a zone"}})", "not a POSIX zone rule"},
      {R"({"timeZone": {"posix": "UTC0", "bias": 0}})", "stands alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appointment);
    // Registry and tasks stand before the appointments and the notes after them, so an early write
    // from either side is noticed. Items are numbered from 1, which makes the bad one item 2.
    const std::string description = R"({
      "registry": {"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Quorix": {"AppLocation": "\\Quorix.exe"}},
      "tasks": [{"subject": "Written first"}],
      "appointments": [{"subject": "Fine"}, )" + std::string(c.appointment) + R"(],
      "notes": [{"path": "\\My Documents\\Written last.pwi", "text": "x"}]})";
    const ToolRun run = Run({"load", "-"}, description);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("appointments item 2"), std::string::npos) << "the error names the item: " << run.err;

    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix", 0, 0, &key), ERROR_SUCCESS)
        << "the registry section was written";
    if (key) RegCloseKey(key);
    CEOID tasksId = 0;
    HANDLE tasks = CeOpenDatabase(&tasksId, u"Tasks Database", 0, 0, nullptr);
    // The database need not exist; if it does, its first read must find no record.
    if (tasks != INVALID_HANDLE_VALUE) {
      WORD count = 0;
      BYTE* buffer = nullptr;
      DWORD size = 0;
      EXPECT_EQ(CeReadRecordProps(tasks, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size), CEOID{0})
          << "a task was written";
      LocalFree(buffer);
      CloseHandle(tasks);
    }
    // The good appointment must not be stored either: one bad item refuses the whole load.
    EXPECT_TRUE(StoredAppointments().empty());
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Written last.pwi"), INVALID_FILE_ATTRIBUTES);
  }
}

// A hex string is stored byte for byte, without being checked as a pattern or a zone, so a test
// can put damaged data on the device. The walker is expected to report the two-byte pattern as
// malformed.
TEST_F(SeriesFromJsonTest, RawBytesAreStoredAsGiven) {
  const std::vector<StoredAppointment> stored = LoadAppointments(R"([
    {"subject": "Broken on purpose", "recurring": 1, "recurrence": "0430", "timeZone": {"hex": "00ff"}},
    {"subject": "Not repeating after all", "recurring": 0,
     "recurrence": {"type": "daily", "firstDate": "2024-05-06", "count": 1, "startTime": "10:00"}}])");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].pattern, (std::vector<BYTE>{0x04, 0x30}));
  EXPECT_EQ(stored[0].zone, (std::vector<BYTE>{0x00, 0xFF}));
  EXPECT_EQ(stored[0].recurring, SHORT{1});
  RecordingWalker walker(stored[0].pattern);
  EXPECT_EQ(walker.Walk(), WalkMalformed);
  EXPECT_EQ(stored[1].recurring, SHORT{0}) << "the item's own recurring value stands";
  // An explicit recurring value of 0 changes the flag alone; the described pattern is still
  // written.
  EXPECT_FALSE(stored[1].pattern.empty());
}

}  // namespace
