// iCalendar and vCard files imported with quorix-device and found again with
// quorix-search, both run as people run them, on a temporary device in Central
// European time with ISO dates: what is checked is the rows and dates printed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "find/records/property_ids.h"
#include "import_device_test.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::RunProgram;
using device_tool_test::Slurp;
using device_tool_test::ToolRun;

using ImportSearchTest = import_test::ImportDeviceTest;
using import_test::Fixtures;

// One search on the device that the test has already filled. The args follow the device option,
// the rows must match in number and order, and an empty list of rows means that nothing may be
// found.
struct SearchCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> rows;
};

// The whole fixture folder is imported once and then only searched, so the cases do not affect
// each other, and each search must pick its rows out from among all the other items.
TEST_F(ImportSearchTest, EveryKindOfItemIsFoundWithItsOwnDate) {
  const ToolRun import = Device({"import", Fixtures.string()});
  // An ASSERT, since after a failed import every search below would fail as well and hide the
  // cause. The folder also holds a malformed file, which is reported but must not change the
  // status.
  ASSERT_EQ(import.status, 0) << import.out << import.err;
  // The kinds add up to the total, 4 + 14 + 1 = 19. A fixture added to the folder changes these
  // counts, so this line has to change with it.
  EXPECT_NE(import.out.find("imported 19 items (4 contacts, 14 appointments, 1 tasks) from 8 files: 19 new, 0 updated"),
            std::string::npos)
      << import.out;

  // The standup is at 09:00 in New York. On 4 March that is 14:00 UTC and 15:00 here; on 18 March
  // only New York has summer time, so it is 13:00 UTC and 14:00 here; by 8 April both have it and
  // it is 15:00 again. A contact's row shows one telephone whichever number matched, so the search
  // for 555-9876 still prints 555-1234.
  const SearchCase cases[] = {
      {"the series itself, dated by its first occurrence", {"--scope", "appointments", "Weekly sync"},
       {"Appointment\tWeekly sync\t2024-05-06  10:00\t2024-05-06 10:00"}},
      {"an occurrence with its own subject keeps its day", {"Budget"},
       {"Appointment\tBudget review instead\t2024-05-20  10:00\t2024-05-20 10:00"}},
      {"an occurrence moved to another day and time", {"Annex"},
       {"Appointment\tWeekly sync\t2024-05-14  14:30\t2024-05-14 14:30"}},
      {"an all-day event", {"Harbour"}, {"All-day Event\tHarbour festival\t2024-08-15\t2024-08-15"}},
      {"a yearly all-day series and its renamed occurrence, moved two days", {"anniversary"},
       {"All-day Event\tWedding anniversary\t2024-06-12\t2024-06-12",
        "All-day Event\tAnniversary trip to the coast\t2025-06-14\t2025-06-14"}},
      {"an all-day event by its category", {"Holiday"}, {"All-day Event\tHarbour festival\t2024-08-15\t2024-08-15"}},
      {"a floating time stays on the wall clock", {"Floating"},
       {"Appointment\tFloating breakfast\t2024-09-10  08:30\t2024-09-10 08:30"}},
      {"a floating event's description is its notes", {"--type", "notes", "croissants"},
       {"Appointment\tFloating breakfast\t2024-09-10  08:30\t2024-09-10 08:30"}},
      {"noon in New York is six in the evening here", {"Manhattan"},
       {"Appointment\tLunch in Manhattan\t2024-07-04  18:00\t2024-07-04 18:00"}},
      {"a New York series and its renamed occurrences, before and after each side's daylight saving starts",
       {"Standup"},
       {"Appointment\tStandup east\t2024-03-04  15:00\t2024-03-04 15:00",
        "Appointment\tStandup stateside\t2024-03-18  14:00\t2024-03-18 14:00",
        "Appointment\tStandup after both switches\t2024-04-08  15:00\t2024-04-08 15:00"}},
      {"a UTC time in winter", {"Tokyo"}, {"Appointment\tCall with Tokyo\t2024-11-05  15:00\t2024-11-05 15:00"}},
      {"a task with its due date and start", {"expense"}, {"Task\tFile the expense report\t2024-09-30\t2024-09-20"}},
      {"a 2.1 card's quoted-printable UTF-8 name, with its preferred telephone", {"Müller"},
       {"Contact\tJürgen Müller\t+49 30 987654\t"}},
      {"a quoted-printable address line", {"Hauptstraße"}, {"Contact\tJürgen Müller\t+49 30 987654\t"}},
      {"a quoted-printable Latin-1 name", {"Søren"}, {"Contact\tJørgensen, Søren\t555 0100\t"}},
      {"match case is honoured", {"--case", "müller"}, {}},
      {"a 3.0 card's second mobile number", {"555-9876"}, {"Contact\tJohnny Appleseed\t(555) 555-1234\t"}},
      {"a 3.0 card's fax number", {"555-0001"}, {"Contact\tJohnny Appleseed\t(555) 555-1234\t"}},
      {"a 4.0 card", {"Zola"}, {"Contact\tÉmile Zola\t+33-1-23-45-67-89\t"}},
      {"an hourly rule, expanded", {"stretch"},
       {"Appointment\tHourly stretch\t2024-06-01  11:00\t2024-06-01 11:00",
        "Appointment\tHourly stretch\t2024-06-01  12:00\t2024-06-01 12:00",
        "Appointment\tHourly stretch\t2024-06-01  13:00\t2024-06-01 13:00"}},
  };
  // EXPECT lets the remaining searches run after a difference, and the description tells which one
  // failed.
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Rows(c.args), c.rows) << c.what;
  }
  EXPECT_NE(import.out.find("VEVENT 'Hourly stretch': its repeat rule cannot be stored as the device's recurrence "
                            "pattern (a frequency finer than daily (HOURLY)): stored as 3 single appointments"),
            std::string::npos)
      << import.out;
  // An event without a usable start is left out with its reason, while the rest of the import goes
  // on.
  EXPECT_NE(import.out.find("VEVENT 'Broken start': no valid start (DTSTART)"), std::string::npos) << import.out;
  // "W. Europe Standard Time" is known only from the file's own VTIMEZONE.
  EXPECT_EQ(import.out.find("unknown time zone"), std::string::npos) << import.out;
  EXPECT_NE(import.out.find("malformed.ics: neither iCalendar"), std::string::npos) << import.out;
}

// Search rows show a single telephone per contact, so the fields are read from a dump of the
// database instead.
TEST_F(ImportSearchTest, TelephonesGoToTheFieldsOfTheirTypes) {
  ASSERT_EQ(Device({"import", (Fixtures / "iphone-3.0.vcf").string()}).status, 0);
  const ToolRun dump = Device({"db", "dump", "Contacts Database"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  // The auto makes a copy of the records. A reference would dangle, because the parsed document is
  // a temporary that ends with this statement.
  const auto records = nlohmann::json::parse(dump.out)["records"];
  // Stops the test before records[0] is read from an empty list.
  ASSERT_EQ(records.size(), 1u);
  std::map<std::string, std::string> texts;
  for (const auto& property : records[0]["properties"]) {
    // Only text values are collected; properties of other types are skipped, since
    // get<std::string> would throw on them.
    if (property["value"].is_string()) texts[property["id"].get<std::string>()] = property["value"].get<std::string>();
  }
  // Writes an id as the dump does, with 0x and eight upper-case hexadecimal digits, so 0x1F
  // becomes 0x0000001F. That is ten characters and the ending zero, which fit the buffer of 16.
  const auto id = [](CEPROPID value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return std::string(text);
  };
  // A field missing from the dump reads as an empty string, because the map's operator[] adds one,
  // so the comparison fails and shows it instead of throwing.
  EXPECT_EQ(texts[id(PropertyId::MobileTelephone)], "(555) 555-1234");  // CELL, preferred
  EXPECT_EQ(texts[id(PropertyId::CarTelephone)], "(555) 555-9876");     // a second CELL: the next free field
  EXPECT_EQ(texts[id(PropertyId::BusinessTelephone)], "(555) 555-0000");
  EXPECT_EQ(texts[id(PropertyId::HomeFax)], "(555) 555-0001");
  EXPECT_EQ(texts[id(PropertyId::Email1)], "johnny@example.com");
  EXPECT_EQ(texts[id(PropertyId::Email2)], "jappleseed@orchard.example");
  EXPECT_EQ(texts[id(PropertyId::Company)], "Orchard Tools");
  EXPECT_EQ(texts[id(PropertyId::Department)], "Research");
  EXPECT_EQ(texts[id(PropertyId::JobTitle)], "Engineer");
}

// Three imports of one series, the last from an edited copy, must leave a single record that holds
// the newest texts.
TEST_F(ImportSearchTest, ImportingAgainUpdatesInsteadOfAddingCopies) {
  const std::string file = (Fixtures / "weekly-series.ics").string();
  ASSERT_EQ(Device({"import", file}).status, 0);
  const ToolRun again = Device({"import", file});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("0 new, 1 updated"), std::string::npos) << again.out;

  // The organiser renamed the series and moved the changed occurrence elsewhere.
  const fs::path renamed = EditedFixture("weekly-series.ics", "SUMMARY:Weekly sync\r\nLOCATION:Room 4\r\nCATEGORIES:Work",
                                         "SUMMARY:Weekly standup\r\nLOCATION:Room 4\r\nCATEGORIES:Work");
  // The replaced text runs on into LOCATION and CATEGORIES to pick the series' own subject, not
  // that of a changed occurrence, and it needs the fixture to keep its CRLF line ends. The copy
  // lies in another folder, so the update cannot depend on the file's path.
  ASSERT_EQ(Device({"import", renamed.string()}).status, 0);
  EXPECT_EQ(Rows({"standup"}), std::vector<std::string>{"Appointment\tWeekly standup\t2024-05-06  10:00\t2024-05-06 10:00"});
  // The series' old subject is gone, not kept in a copy; only the moved
  // occurrence, which the file still calls "Weekly sync", now has it as its own.
  EXPECT_EQ(Rows({"--scope", "appointments", "Weekly sync"}),
            std::vector<std::string>{"Appointment\tWeekly sync\t2024-05-14  14:30\t2024-05-14 14:30"});
  // The dump shows what rows cannot: the series and its changed occurrences share one record, and
  // no import left a second.
  const auto records = nlohmann::json::parse(Device({"db", "dump", "Appointments Database"}).out)["records"];
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(ImportSearchTest, ASeriesThatBecomesExpandedLeavesNoStaleRecord) {
  // Two hours in BYHOUR give two occurrences a day, which the import stores as single appointments
  // and not as a pattern. COUNT=4 is then used up on 6 and 13 May.
  const fs::path expanded = EditedFixture("weekly-series.ics", "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6",
                                          "RRULE:FREQ=WEEKLY;BYDAY=MO;BYHOUR=10,16;COUNT=4");
  // The series has to be stored as a pattern first, or the second import would have no earlier
  // record to remove.
  ASSERT_EQ(Device({"import", (Fixtures / "weekly-series.ics").string()}).status, 0);
  const ToolRun run = Device({"import", expanded.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The one removed is the record of the whole series from the first import. In the rows below the
  // moved occurrence keeps the place of its original time, so 14 May comes before 13 May at 16:00.
  EXPECT_NE(run.out.find("1 earlier occurrences removed"), std::string::npos) << run.out;
  // 4 occurrences, 10:00 and 16:00 on two Mondays; the one on 13 May at 10:00 is the moved one.
  EXPECT_EQ(Rows({"--scope", "appointments", "sync"}),
            (std::vector<std::string>{"Appointment\tWeekly sync\t2024-05-06  10:00\t2024-05-06 10:00",
                                      "Appointment\tWeekly sync\t2024-05-06  16:00\t2024-05-06 16:00",
                                      "Appointment\tWeekly sync\t2024-05-14  14:30\t2024-05-14 14:30",
                                      "Appointment\tWeekly sync\t2024-05-13  16:00\t2024-05-13 16:00"}));
}

// The tool's statuses are told apart here: 1 when the paths given yield nothing, 2 when the
// command itself is incomplete.
TEST_F(ImportSearchTest, NothingImportableFailsWithTheReasons) {
  const ToolRun run = Device({"import", (Fixtures / "malformed.ics").string(), (device_.path() / "missing.vcf").string()});
  EXPECT_EQ(run.status, 1);
  // The overall failure goes to the error stream, while the reason for each file stays in the
  // report on standard output.
  EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("malformed.ics: neither iCalendar (no line BEGIN:VCALENDAR) nor vCard (no line BEGIN:VCARD)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("missing.vcf: no such file or folder"), std::string::npos) << run.out;
  // Status 1 and not 2 also shows that the device can still be searched after the failed import.
  EXPECT_EQ(Search({"anything"}).status, 1) << "no hits on the empty device";
  EXPECT_EQ(Device({"import"}).status, 2) << "a path is needed";
}

// Changes still waiting in the log would be missing from a copy of objectstore.db alone.
TEST_F(ImportSearchTest, TheStoreLeavesNoWriteAheadLog) {
  ASSERT_EQ(Device({"import", Fixtures.string()}).status, 0);
  std::error_code error;
  // With an error code given, a missing file sets it instead of throwing, and the size returned is
  // then the largest possible value. That is why the error is tested before the size: no log and
  // an empty log both pass.
  const auto size = fs::file_size(device_.path() / "objectstore.db-wal", error);
  EXPECT_TRUE(error || size == 0) << size << " bytes left in the log";
}

TEST_F(ImportSearchTest, SearchReportsHitsAsJsonLinesAndErrorsByExitStatus) {
  ASSERT_EQ(Device({"import", (Fixtures / "contact-4.0.vcf").string()}).status, 0);
  const ToolRun run = Search({"--json", "--scope", "contacts", "Zola"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With one contact on the device the output is a single JSON line. A second line would make
  // parse throw, as it accepts just one document.
  const auto line = nlohmann::json::parse(run.out);
  EXPECT_EQ(line["kind"], "contact");
  EXPECT_EQ(line["description"], "Émile Zola");
  EXPECT_EQ(line["detail"], "+33-1-23-45-67-89");
  // The object id is given out by the store, so only its being positive is checked, not a fixed
  // value.
  EXPECT_GT(line["oid"].get<long long>(), 0);
  // The text line carries the same texts, accented letters included.
  EXPECT_EQ(Search({"--scope", "contacts", "Zola"}).out, "Contact\t\u00c9mile Zola\t+33-1-23-45-67-89\t\n");
  ASSERT_EQ(Device({"note", "add", "\\My Documents\\Shopping list.pwi", "--text", "milk and honey"}).status, 0);
  const ToolRun note = Search({"--json", "--scope", "notes", "--type", "notes", "honey"});
  ASSERT_EQ(note.status, 0) << note.err;
  // The path comes back in the device's own form, just as it was given to note add.
  EXPECT_EQ(nlohmann::json::parse(note.out)["path"], "\\My Documents\\Shopping list.pwi");
  EXPECT_EQ(Search({"--scope", "notes", "--type", "fields", "honey"}).status, 0) << "a note's content is always searched";
  // A known kind without hits gives 1, an unknown kind 2, so a script can tell an empty result
  // from a mistyped scope.
  EXPECT_EQ(Search({"--scope", "tasks", "Zola"}).status, 1);
  EXPECT_EQ(Search({"--scope", "everything", "Zola"}).status, 2);
  // Kinds joined by commas search each of them; an empty or unknown one is an error.
  EXPECT_EQ(Search({"--json", "--scope", "tasks,contacts", "Zola"}).out, run.out);
  // A hit in one of the kinds is enough for 0, even though there are no tasks at all; the next
  // line gets 1 because neither kind has a hit.
  EXPECT_EQ(Search({"--scope", "tasks,notes", "honey"}).status, 0);
  EXPECT_EQ(Search({"--scope", "tasks,appointments", "Zola"}).status, 1);
  // The comma at the end leaves an empty second kind, and the valid first one does not make up for
  // it.
  EXPECT_EQ(Search({"--scope", "contacts,", "Zola"}).status, 2);
  EXPECT_EQ(Search({"--scope", "contacts,everything", "Zola"}).status, 2);
  EXPECT_EQ(Search({}).status, 2);
  // Run directly, because Search would put this test's own device in front. The folder named here
  // is never created, and a missing device must be an error, not an empty result.
  EXPECT_EQ(RunProgram(QUORIX_SEARCH_TOOL, {"--device", (device_.path() / "none").string(), "x"}, device_.path() / "io").status, 2);
}

}  // namespace
