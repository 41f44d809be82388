// ParseImportData, the import's bytes-in, items-out entry, on damaged and odd
// input: it answers with a file error or skipped items, never by crashing.
#include <gtest/gtest.h>

#include <string>

#include "find/records/property_ids.h"
#include "import/calendar_import.h"
#include "import/import_parse.h"
#include "temp_device.h"

namespace {

using quorix::device_tool::ParsedFile;
using quorix::device_tool::ParseImportData;

// Hands over the bytes with their length, so zero bytes inside the text reach the parser instead
// of ending it. The span only borrows the text, which has to live until the call returns.
ParsedFile Parse(const std::string& text) {
  return ParseImportData(std::span(reinterpret_cast<const BYTE*>(text.data()), text.size()));
}

// Kept apart from its closing line so that a case can leave the calendar open by not adding End.
const std::string Calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
const std::string End = "END:VCALENDAR\r\n";

// Two levels of failure are told apart: a file error when the file as a whole cannot be read, and
// a skipped entry when a single item is unusable. An unclosed calendar is the first kind, an
// unclosed card the second.
TEST(ParseImportTest, DamagedInputGivesReasonsNotItems) {
  quorix::testing::TempDevice device;
  struct Case {
    const char* what;
    std::string text;
    bool fileError;
    std::size_t skipped;
  };
  // The binary case gives its length, 3 + 11 = 14 bytes, because it begins with a zero byte that
  // would otherwise make it empty. Its literal is split since the B of BEGIN is a hexadecimal
  // digit and would be read into the escape before it.
  const Case cases[] = {
      {"empty", "", true, 0},
      {"binary", std::string("\x00\x01\x02" "BEGIN:VCARD", 14), true, 0},
      {"calendar never closed", Calendar + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:x\r\n", true, 0},
      {"event without a start", Calendar + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:x\r\nEND:VEVENT\r\n" + End, false, 1},
      {"task without a subject", Calendar + "BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\n" + End, false, 1},
      {"card never closed", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\n", false, 1},
      {"card without a name, organisation, e-mail or telephone", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:n\r\nEND:VCARD\r\n", false, 1},
      {"neither", "hello\r\n", true, 0},
  };
  for (const Case& c : cases) {
    const ParsedFile parsed = Parse(c.text);
    EXPECT_EQ(!parsed.fileError.empty(), c.fileError) << c.what << ": " << parsed.fileError;
    EXPECT_EQ(parsed.skipped.size(), c.skipped) << c.what;
  }
}

// The rule has no end and gives two occurrences a day, so 500 are reached after 250 days. It is
// therefore the number that stops the expansion here, long before the five years do.
TEST(ParseImportTest, RulesOutsideTheDevicePatternAreExpandedWithinTheBound) {
  quorix::testing::TempDevice device;
  const ParsedFile parsed = Parse(Calendar +
                                  "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Daily twice\r\nDTSTART:20240101T080000Z\r\n"
                                  "RRULE:FREQ=DAILY;BYHOUR=8,20\r\nEND:VEVENT\r\n" + End);
  ASSERT_TRUE(parsed.fileError.empty());
  EXPECT_EQ(parsed.items.size(), static_cast<std::size_t>(quorix::device_tool::ExpansionLimit));
  // One notice speaks for the whole series, not one for each appointment made from it.
  ASSERT_EQ(parsed.notices.size(), 1u);
  EXPECT_NE(parsed.notices[0].text.find("from the first 500 occurrences within 5 years"), std::string::npos)
      << parsed.notices[0].text;
}

TEST(ParseImportTest, SeriesThatTheDeviceHoldsBecomeOneRecord) {
  quorix::testing::TempDevice device;
  struct Case {
    const char* rule;
    bool oneRecord;
  };
  // Start and rule have to fit together. With BYSETPOS=2 the second weekday of January 2024 is
  // Tuesday the 2nd, the start itself, so one record can hold that series.
  const Case cases[] = {
      {"FREQ=DAILY;INTERVAL=2;COUNT=5", true},
      {"FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20240301T000000Z", true},
      {"FREQ=MONTHLY;BYDAY=1TU", true},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=2", true},
      {"FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=2", true},
      {"FREQ=MONTHLY;BYDAY=2TU", false},  // DTSTART is the first Tuesday, which the rule does not give
      {"FREQ=MONTHLY;BYMONTHDAY=-1", false},
      {"FREQ=MONTHLY;BYDAY=1TU,3TU", false},
      {"FREQ=MONTHLY;BYMONTHDAY=2,16", false},
      {"FREQ=YEARLY;BYMONTH=1,7", false},
      {"FREQ=WEEKLY;INTERVAL=1000", false},
      {"FREQ=MINUTELY;COUNT=2", false},
  };
  for (const Case& c : cases) {
    // 2024-01-02 is a Tuesday; every rule above gives it as its first day.
    const ParsedFile parsed = Parse(Calendar + "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:S\r\nDTSTART:20240102T090000\r\nRRULE:" +
                                    c.rule + "\r\nEND:VEVENT\r\n" + End);
    // A single item is not proof enough, as an expansion could also leave just one; there must be
    // no notice, and the item must carry a recurrence. The size is tested first because the later
    // conditions read the first item.
    const bool oneSeries = parsed.items.size() == 1 && parsed.notices.empty() &&
                           std::any_of(parsed.items[0].properties.begin(), parsed.items[0].properties.end(),
                                       [](const auto& p) { return p.id == PropertyId::Recurrence; });
    EXPECT_EQ(oneSeries, c.oneRecord) << c.rule << ": " << parsed.items.size() << " items"
                                      << (parsed.notices.empty() ? "" : ", " + parsed.notices[0].text);
  }
}

}  // namespace
