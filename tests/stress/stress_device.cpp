// Filling the stress device; see stress_device.h.
#include "stress_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appointment_fixture.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "test_store.h"
#include "time_test_support.h"

namespace stress_test {
namespace {

using records_test::MakeFileTime;
using records_test::TestDatabase;
using records_test::Values;

// Words that share prefixes ("lake"/"lakeside", "plan"/"planet"), differ only in
// case, or carry a character outside ASCII, so that narrowing, widening and case
// folding all matter.
const std::vector<std::string> kWords = {"Lake",   "lakeside", "MEET",   "meeting", "Budget", "budgie",
                                         "plan",   "Planet",   "shop",   "Shopping", "caf\xC3\xA9", "CAF\xC3\x89",
                                         "review", "river",    "Rivet",  "dentist"};

// A deterministic phrase of two or three words for item n, salted so that the
// fields of one item differ.
std::string Phrase(int n, int salt) {
  // The multipliers 7 and 5 are odd, so with a fixed salt sixteen consecutive items start with
  // sixteen different words. For n = 2 and salt 1 the indexes are 17 % 16 = 1, 22 % 16 = 6 and,
  // since n + salt divides by three, 27 % 16 = 11: "lakeside plan CAFÉ".
  std::string phrase = kWords[(n * 7 + salt * 3) % kWords.size()];
  phrase += " " + kWords[(n * 5 + salt * 11 + 1) % kWords.size()];
  if ((n + salt) % 3 == 0) phrase += " " + kWords[(n * 13 + salt) % kWords.size()];
  return phrase;
}
WideString WidePhrase(int n, int salt) { return Utf8ToWide(Phrase(n, salt)); }

// Gives the text as UTF-16 after a byte order mark, low byte first: "é" (U+00E9) becomes E9 00.
// Zero bytes are normal here, so the result must be handled by its length.
std::string TypedNote(const WideString& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

void WriteNote(const quorix::testing::TempDevice& device, const std::string& relative, const std::string& bytes) {
  const std::filesystem::path file = device.fs() / relative;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes the file at the end of the statement, and a file already at that
  // path is replaced. Binary mode keeps the bytes of UTF-16 text as they are.
  std::ofstream(file, std::ios::binary) << bytes;
}

void AddCategories() {
  TestDatabase categories(CategoriesDatabaseName);
  const char16_t* names[] = {u"Business", u"Lakeside Club", u"Shopping"};
  for (SHORT number = 0; number < 3; ++number) {
    categories.Add(Values().Text(PropertyId::CategoryName, names[number]).Short(PropertyId::CategoryNumber, number));
  }
}

void AddContacts() {
  TestDatabase contacts(ContactsDatabaseName, PropertyId::FileAs);
  for (int n = 0; n < 40; ++n) {
    Values values;
    values.Text(PropertyId::FileAs, WidePhrase(n, 1)).Text(PropertyId::Company, WidePhrase(n, 2));
    if (n % 3 == 0) values.TextBlob(PropertyId::Notes, Phrase(n, 3));
    // The bit is 0, 1 or 2, the range of the numbers in AddCategories: contact 8 gets 1 << 2 = 4.
    if (n % 4 == 0) values.Blob(PropertyId::Categories, {static_cast<BYTE>(1 << (n % 3)), 0, 0, 0});
    contacts.Add(values);
  }
}

void AddTasks() {
  TestDatabase tasks(TasksDatabaseName);
  for (int n = 0; n < 30; ++n) {
    Values values;
    values.Text(PropertyId::Subject, WidePhrase(n, 4));
    // Days stop at 28, so each date exists in its month: task 25 falls on 26 February.
    values.Time(PropertyId::TaskDueDate, MakeFileTime(2024, 1 + n % 12, 1 + n % 28, 12));
    if (n % 2 == 0) values.TextBlob(PropertyId::Notes, Phrase(n, 5));
    if (n % 5 == 0) values.Blob(PropertyId::Categories, {static_cast<BYTE>(1 << (n % 3)), 0, 0, 0});
    tasks.Add(values);
  }
}

void AddAppointments() {
  using appointments_test::ChangedOccurrence;
  using appointments_test::WeeklyPattern;
  using quorix::testing::MakeTime;
  TestDatabase appointments(AppointmentsDatabaseName);
  const std::vector<BYTE> zone = appointments_test::ZoneBlob("CET-1CEST,M3.5.0,M10.5.0/3");
  for (int n = 0; n < 30; ++n) {
    Values values;
    values.Text(PropertyId::Subject, WidePhrase(n, 6));
    if (n % 2 == 0) values.Text(PropertyId::Location, WidePhrase(n, 7));
    values.Time(PropertyId::AppointmentStart, MakeFileTime(2004, 3, 1, 8 + n % 8));
    if (n % 7 == 3) values.Long(PropertyId::AllDayEvent, 1);
    // Never true for a series, which needs n % 3 == 0: the notes of a series are those of its
    // second changed occurrence.
    if (n % 3 == 1) values.TextBlob(PropertyId::Notes, Phrase(n, 8));
    if (n % 3 == 0) {
      // A weekly series whose changed occurrences have texts of their own.
      auto first = ChangedOccurrence(1 + n % 4, 600, MakeTime(2004, 3, 9 + n % 4, 11));
      first.subject = WidePhrase(n, 9);
      // The first argument of the other occurrence runs from 1 to 4, so this 6 never repeats it.
      // Their dates, 9 to 12 March and 13 April, lie on either side of the switch to summer time,
      // which the zone string puts on the last Sunday of March.
      auto second = ChangedOccurrence(6, 600, MakeTime(2004, 4, 13, 15));
      second.location = WidePhrase(n, 10);
      const std::string notes = Phrase(n, 11);
      second.notes = std::vector<BYTE>(notes.begin(), notes.end());
      values.Blob(PropertyId::Recurrence, WeeklyPattern(600, {first, second}));
      values.Blob(PropertyId::AppointmentTimeZone, zone);
      values.Short(PropertyId::Recurring, 1);
    }
    appointments.Add(values);
  }
}

void AddNotes(const quorix::testing::TempDevice& device) {
  for (int n = 0; n < 20; ++n) {
    const std::string title = Phrase(n, 12);
    std::string name;
    if (n % 5 == 1) {
      // Here n % 10 is 1 or 6, so the digit completes a valid day: note 6 begins with
      // 202401161830].
      name = "My Documents/2024011" + std::to_string(n % 10) + "1830]0000001A]" + title + ".pwi";
    } else if (n % 5 == 2) {
      name = "My Documents/Work/202402011200]" + title + ".pwi";
    } else {
      name = "My Documents/" + title + ".pwi";
    }
    // Odd notes are UTF-16, even ones plain UTF-8. The name forms repeat every five, so each form
    // meets both bodies: notes 1 and 6 share a form and differ in body.
    const std::string body = n % 2 ? TypedNote(WidePhrase(n, 13)) : Phrase(n, 13);
    WriteNote(device, name, body);
  }
  WriteNote(device, "Storage Card/My Documents/Card " + Phrase(3, 14) + ".pwi", TypedNote(WidePhrase(4, 14)));
}

}  // namespace

// A search text takes at least two units of a word, so an entry added to the list must have two or
// more.
const std::vector<std::string>& Vocabulary() { return kWords; }

void FillDevice(const quorix::testing::TempDevice& device) {
  quorix::testing::SetDeviceZone(appointments_test::DeviceZone);
  quorix::testing::SetUserLocaleSetting(u"Locale", u"00000409");
  quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
  quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm:ss");
  AddCategories();
  AddContacts();
  AddTasks();
  AddAppointments();
  AddNotes(device);
}

}  // namespace stress_test
