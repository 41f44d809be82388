// iCalendar files written the way real calendar programs and servers write them,
// one small file per situation, imported with quorix-device and found again with
// quorix-search: each row of the table names the file, the rows the search prints
// and a line the import's report must hold, so nothing is lost or moved silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "time_test_support.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::RunProgram;
using device_tool_test::ToolRun;

// The build passes this folder in as a macro, and the file names in the table are relative to it.
const fs::path Cases = QUORIX_CALENDAR_CASES;
// A POSIX zone rule, whose sign counts hours west of Greenwich: CET-1 is one hour ahead of UTC.
// Summer time runs from the last Sunday in March at 02:00, the default hour, to the last Sunday in
// October at 03:00.
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// Five hours behind UTC, with summer time from the second Sunday in March to the first Sunday in
// November, both changes at the default 02:00.
constexpr const char* NewYork = "EST5EDT,M3.2.0,M11.1.0";

// One import on a device of its own. The rows are compared whole, so an extra, missing or
// reordered row fails the case, while reports and absent are only looked for as parts of the
// import's output.
struct CalendarCase {
  const char* file;
  const char* deviceZone;
  // The columns are separated by tabs, and an appointment's third column has two spaces between
  // date and time where its fourth has one. An empty last column still keeps its tab, as in the
  // 1850 row. The order is not by date: 15b lists a concert of 2026 before one of 2025.
  std::vector<std::string> rows;     // what a search for " " prints, in order
  std::vector<std::string> reports;  // texts the import's report holds
  // A row that leaves this out gets the default text. An empty string turns the check off, which
  // 08 needs because the report it expects holds this very text.
  std::string absent = "not an occurrence of its series";  // and one it must not
};

// A temporary device in one zone, with ISO dates, that imports and searches as
// people run the tools.
class CaseDevice {
 public:
  // The two formats give the dates and times the form the table's rows are written in. The check
  // is an EXPECT because gtest's ASSERT macros return from the function and so cannot be used in a
  // constructor.
  explicit CaseDevice(const char* zone) {
    EXPECT_EQ(Device({"create"}).status, 0);
    quorix::testing::SetDeviceZone(zone);
    quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
    quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm");
  }

  // The device option goes in front of the subcommand, so callers pass only what follows it, such
  // as import and a path.
  ToolRun Device(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "device-io");
  }

  // Every subject in the table holds a space, so a search for a single space lists them all. A new
  // case needs one in its subject too.
  std::vector<std::string> Rows() {
    const ToolRun run = RunProgram(QUORIX_SEARCH_TOOL, {"--device", device_.path().string(), " "},
                                   device_.path() / "search-io");
    // Status 2 is the search tool's error status. Finding nothing gives 1, which passes here and
    // comes back as an empty list for the caller to compare.
    EXPECT_NE(run.status, 2) << run.err;
    std::vector<std::string> rows;
    std::size_t at = 0;
    // Each row ends at its line feed, and text after the last one is dropped. For "a\nb\n" the
    // loop takes "a" from 0, "b" from 2, then finds no line feed from 4 and stops.
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) rows.push_back(run.out.substr(at, end - at));
    return rows;
  }

 private:
  quorix::testing::TempDevice device_;
};

// Times are in the case's device zone, not the file's. In 08 the change named 20240617T170000Z is
// 19:00 in Central European summer time, the course's own hour, so it is the day that does not fit
// the series. Two rows can belong to one item: 02a prints a series and its moved day but counts as
// 1 new, since the change is kept with the series.
const CalendarCase Table[] = {
    {"02a-all-day-moved-windows-zone.ics", NewYork,
     {"All-day Event\tLibrary day\t2020-04-09\t2020-04-09", "All-day Event\tLibrary day on Friday\t2020-04-17\t2020-04-17"},
     {"1 new, 0 updated"}},
    {"02b-all-day-moved-utc.ics", NewYork,
     {"All-day Event\tBin day\t2020-09-07\t2020-09-07", "All-day Event\tBin day after the holiday\t2020-09-22\t2020-09-22"},
     {"1 new, 0 updated"}},
    {"03-newer-copy.ics", CentralEurope,
     {"Appointment\tDesign review final\t2024-03-06  14:00\t2024-03-06 14:00"},
     {"VEVENT 'Design review draft': an older copy (SEQUENCE 0) of the event with the UID review@example.org: the newer "
      "one (SEQUENCE 2) is imported"}},
    {"04-rdate-override.ics", CentralEurope,
     {"Appointment\tClinic visit\t2024-03-05  09:00\t2024-03-05 09:00",
      "Appointment\tClinic visit in the afternoon\t2024-03-12  15:00\t2024-03-12 15:00",
      "Appointment\tClinic visit\t2024-03-19  09:00\t2024-03-19 09:00"},
     {"(extra dates (RDATE)): stored as 3 single appointments"}},
    {"05-until-before-start.ics", CentralEurope,
     {"Appointment\tKickoff meeting\t2024-01-10  11:00\t2024-01-10 11:00"},
     {"its repeat rule ends (UNTIL 20240101T000000Z) before its start: the start is its one occurrence"}},
    {"06-until-time-of-day.ics", CentralEurope,
     {"Appointment\tDaily check-in\t2024-01-01  10:00\t2024-01-01 10:00",
      "Appointment\tDaily reading hour\t2024-01-01  10:00\t2024-01-01 10:00",
      "Appointment\tDaily reading hour\t2024-01-02  10:00\t2024-01-02 10:00",
      "Appointment\tDaily reading hour\t2024-01-03  10:00\t2024-01-03 10:00",
      "Appointment\tDaily reading hour\t2024-01-04  10:00\t2024-01-04 10:00"},
     {"stored as 4 single appointments"}},
    {"07-positions-per-day.ics", CentralEurope,
     {"Appointment\tBoard prep\t2024-01-01  10:00\t2024-01-01 10:00", "Appointment\tBoard prep\t2024-01-02  10:00\t2024-01-02 10:00",
      "Appointment\tBoard prep\t2024-02-05  10:00\t2024-02-05 10:00", "Appointment\tBoard prep\t2024-02-06  10:00\t2024-02-06 10:00",
      "All-day Event\tMarket weekend\t2024-01-27\t2024-01-27", "All-day Event\tMarket weekend\t2024-01-28\t2024-01-28",
      "All-day Event\tMarket weekend\t2024-02-24\t2024-02-24", "All-day Event\tMarket weekend\t2024-02-25\t2024-02-25"},
     {"VEVENT 'Board prep': its repeat rule cannot be stored as the device's recurrence pattern (a position on each of "
      "several weekdays (BYDAY)): stored as 4 single appointments",
      "VEVENT 'Market weekend': its repeat rule cannot be stored as the device's recurrence pattern (a position on each "
      "of several weekdays (BYDAY)): stored as 4 single appointments"}},
    {"08-exdate-after-end.ics", CentralEurope,
     {"Appointment\tEvening course\t2024-05-06  19:00\t2024-05-06 19:00"},
     {"imported 1 items (1 appointments)",
      "VEVENT 'Evening course extra': a changed occurrence (RECURRENCE-ID 20240617T170000Z) that is not an occurrence of "
      "its series: left out"},
     ""},
    {"09a-dublin.ics", CentralEurope,
     {"Appointment\tDublin office call\t2024-01-08  10:00\t2024-01-08 10:00",
      "Appointment\tDublin office call in summer\t2024-07-08  11:00\t2024-07-08 11:00"},
     {"1 new, 0 updated"}},
    {"09b-windows-zone-names.ics", CentralEurope,
     {"Appointment\tSeattle sync\t2024-07-10  18:00\t2024-07-10 18:00",
      "Appointment\tLondon sync\t2024-07-11  10:00\t2024-07-11 10:00"},
     {"2 new, 0 updated"}},
    {"10-out-of-range-years.ics", CentralEurope,
     {"Appointment\tFounding of the society\t1850-01-01  13:00\t"},
     {"VEVENT 'Year one': a start (DTSTART) in the year 1, outside the years the device holds (1601 to 4500)",
      "VEVENT 'Far future': a start (DTSTART) in the year 9999, outside the years the device holds (1601 to 4500)"}},
    {"11a-this-and-future.ics", CentralEurope,
     {"Appointment\tTeam standup\t2024-04-01  10:00\t2024-04-01 10:00",
      "Appointment\tTeam standup later\t2024-04-15  11:00\t2024-04-15 11:00",
      "Appointment\tTeam standup later\t2024-04-22  11:00\t2024-04-22 11:00"},
     {"(RANGE=THISANDFUTURE) from 20240415T100000: the series is split there; the later occurrences are stored as 2 "
      "single appointments"}},
    {"11b-task-states.ics", CentralEurope,
     {"Task\tWater the plants\t2024-06-01\t2024-06-01", "Task\tRenew the passport\t2024-06-12\t"},
     {"VTODO 'Order the old brochure': the to-do is cancelled",
      "VTODO 'Water the plants': its repeat rule (RRULE) is not kept: the device's tasks do not repeat"}},
    {"12-tasks-sharing-uid.ics", CentralEurope,
     {"Task\tPack and label boxes\t2024-07-02\t"},
     {"imported 1 items (1 tasks) from 1 file: 1 new, 0 updated",
      "VTODO 'Pack boxes': an older copy (SEQUENCE 0) of the to-do with the UID boxes@example.org: the newer one "
      "(SEQUENCE 1) is imported"}},
    {"13-minutely-never.ics", CentralEurope,
     {"Appointment\tThirtieth of February\t2024-01-01  11:00\t2024-01-01 11:00"},
     {"(from the first 500 occurrences within 208 days; later ones are left out)"}},
    {"13b-change-past-expansion.ics", CentralEurope,
     {"All-day Event\tLeap day party\t2024-02-29\t2024-02-29", "All-day Event\tLeap day party\t2028-02-29\t2028-02-29"},
     {"VEVENT 'Leap day party a day late': a changed occurrence (RECURRENCE-ID 20320229) later than the occurrences "
      "stored (the first 500 within 5 years): left out"}},
    // Its second occurrence falls in the hour the clocks skip: the second reader
    // (RuleDifferential) checks that it is stored at 03:30.
    {"15a-start-in-skipped-hour.ics", CentralEurope,
     {"Appointment\tNight shift handover\t2025-03-29  02:30\t2025-03-29 02:30"},
     {"1 new, 0 updated"}},
    {"15b-weekday-of-the-year.ics", CentralEurope,
     {"Appointment\tWinter concert\t2026-01-18  13:00\t2026-01-18 13:00",
      "Appointment\tSpring concert\t2025-03-16  13:00\t2025-03-16 13:00",
      "Appointment\tSpring concert\t2026-01-18  13:00\t2026-01-18 13:00"},
     {"VEVENT 'Spring concert': its repeat rule cannot be stored as the device's recurrence pattern (a weekday counted "
      "within the whole year (a position in BYDAY or BYSETPOS without BYMONTH)): stored as 2 single appointments"}},
    // Far beyond the zone data's own years: New York's summer and winter offsets
    // still hold (15:00 in Central Europe both times).
    {"16-far-future-zone.ics", CentralEurope,
     {"Appointment\tFar summer call\t4048-06-08  15:00\t4048-06-08 15:00",
      "Appointment\tFar winter call\t4048-12-08  15:00\t4048-12-08 15:00"},
     {}},
};

// A report line the import must also print, for the cases with more than one thing to say.
TEST(CalendarCases, EachFileHoldsWhatItsTableRowSays) {
  for (const CalendarCase& c : Table) {
    // Set before the device is made, so that failures inside its constructor and in Rows name the
    // file too.
    SCOPED_TRACE(c.file);
    // A new device for each case: items left from an earlier one would show up in the rows and
    // could turn new items into updated ones.
    CaseDevice device(c.deviceZone);
    const ToolRun import = device.Device({"import", (Cases / c.file).string()});
    // Leaving out part of a file is no failure: 10 drops two of its three events for their years
    // and must still end with 0.
    EXPECT_EQ(import.status, 0) << import.out << import.err;
    EXPECT_EQ(device.Rows(), c.rows);
    // The reasons are expected on standard output, not on the error stream. A case with no
    // reports, such as 16, relies on its rows alone.
    for (const std::string& line : c.reports) {
      EXPECT_NE(import.out.find(line), std::string::npos) << line << "\n" << import.out;
    }
    // Without this guard an empty text would fail the case, because find returns 0 for an empty
    // string and not npos.
    if (!c.absent.empty()) {
      EXPECT_EQ(import.out.find(c.absent), std::string::npos) << import.out;
    }
  }
}

}  // namespace
