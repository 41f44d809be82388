// Contacts, tasks, appointments and notes for the benchmarks: written into the
// device in one batch, and exported as one file per item.
#include "pim_generator.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "platform/device_folder.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "tools/blobs/civil_date.h"
#include "tools/blobs/recurrence_series.h"
#include "tools/blobs/time_zone_blob.h"

namespace bench {
namespace {

// Item i takes the name at i % 8, so items 0, 8, 16 and so on are Margit, which gives the
// one-in-eight share of hits. A name added without raising kFirstNameCount does not compile, but a
// missing one silently becomes an empty name.
constexpr std::array<std::u16string_view, kFirstNameCount> kFirstNames = {
    u"Margit", u"Olaf", u"Ines", u"Tomas", u"Greta", u"Pavel", u"Lucia", u"Henrik"};
// The last name moves on once in 8 items, so a full name comes back after 8 * 16 = 128 items. No
// last name, company or chore here contains "mar"; a new word that does would change the hits of
// the benchmark's "mar" searches.
constexpr std::array<std::u16string_view, 16> kLastNames = {
    u"Holm",  u"Berg",   u"Lind", u"Strand", u"Hasse",  u"Nyberg", u"Falk",  u"Vik",
    u"Dahl",  u"Ekman",  u"Roos", u"Sandin", u"Wester", u"Moberg", u"Aspen", u"Kvist"};
constexpr std::array<std::u16string_view, 6> kCompanies = {u"Northwind Freight", u"Bluefield Dairy", u"Tallmast Yards",
                                                          u"Copperline Rail", u"Stillwater Bank", u"Ferncliff Press"};
constexpr std::array<std::u16string_view, 5> kChores = {u"Call", u"Email", u"Visit", u"Invoice", u"Thank"};

// A FILETIME counts 100-nanosecond steps: 60 s * 10,000,000. The 64-bit type matters, because it
// widens products with DWORD minute values.
constexpr std::int64_t kFileTimePerMinute = 600000000ll;
constexpr DWORD kMinutesPerDay = 1440;

WideString Number(int n) { return Utf8ToWide(std::to_string(n)); }

template <std::size_t N>
WideString Pick(const std::array<std::u16string_view, N>& words, std::size_t i) {
  return WideString(words[i % N]);
}

// The person of item i: the first name changes from one item to the next, the
// last name after every round of first names.
WideString FirstName(int i) { return Pick(kFirstNames, static_cast<std::size_t>(i)); }
// Integer division: items 0 to 7 are Holm, 8 to 15 Berg. Item 9 is therefore Olaf Berg (9 % 8 = 1,
// 9 / 8 = 1).
WideString LastName(int i) { return Pick(kLastNames, static_cast<std::size_t>(i) / kFirstNames.size()); }
WideString Company(int i) { return Pick(kCompanies, static_cast<std::size_t>(i)); }

// ---- the items -------------------------------------------------------------

struct Contact {
  WideString first, last, fileAs, company, phone, email;
};
// Depends on nothing but i, like the other item functions, so the database writers and the export
// can each build item i and get the same texts. The "or" in "example.org" is what makes a search
// for "or" hit every contact. Starting the phone number at 100000 keeps it at six digits for a
// full database.
Contact ContactItem(int i) {
  Contact c{FirstName(i), LastName(i), {}, Company(i), u"+46 8 " + Number(100000 + i), u"person" + Number(i) + u"@example.org"};
  c.fileAs = c.last + u", " + c.first;
  return c;
}

// "Call Margit Holm about order 12": tasks, appointments and notes share the form.
WideString Errand(int i) {
  // For item 21: chore 21 % 5 = 1, first name 21 % 8 = 5, last name 21 / 8 = 2, giving "Email
  // Pavel Lind about order 21". The word "order" makes both "or" and "ord" hit each item built
  // from this text.
  return Pick(kChores, static_cast<std::size_t>(i)) + u" " + FirstName(i) + u" " + LastName(i) + u" about order " + Number(i);
}

struct Task {
  WideString subject;
  std::int64_t due;  // FILETIME
};
// Due dates run over 400 days and then start again: item 401 is due one day after item 0, as item
// 1 is. The first due time is a whole number of minutes, so TaskCalendar loses nothing when it
// divides back to minutes.
Task TaskItem(int i) {
  constexpr std::int64_t kFirstDue = 133500000000000000ll;  // a day in 2024
  return {Errand(i), kFirstDue + (i % 400) * kMinutesPerDay * kFileTimePerMinute};
}

struct ChangedOccurrence {
  DWORD originalStart, start;  // minute values
  WideString subject;
};
struct Appointment {
  WideString subject, location;
  DWORD start = 0;  // minute value, UTC
  bool repeats = false;
  std::vector<ChangedOccurrence> changed;
};
// The recurrence blob and the exported RRULE both take their count and interval from these two
// constants, which keeps the stored and the exported series alike.
constexpr int kOccurrences = 10;
constexpr DWORD kSeriesInterval = 7;  // days
Appointment AppointmentItem(int i) {
  // Worked out on the first call only. Item i starts at 09:00 UTC on day i % 365 after it, so item
  // 0 is on 1 January 2024 at 09:00 and item 365 shares that time.
  static const DWORD firstDay = *quorix::blobs::MidnightMinutes({2024, 1, 1});
  Appointment a{Errand(i), Company(i), firstDay + static_cast<DWORD>(i % 365) * kMinutesPerDay + 9 * 60, false, {}};
  // kSeriesEvery is a multiple of the 8 first names, so the repeating appointments are all
  // Margit's own.
  if (i % kSeriesEvery != 0) return a;
  a.repeats = true;
  for (int k = 0; k < kChangedOccurrences; ++k) {
    // Must fall exactly on an occurrence of the series. k = 0 and 1 pick occurrences 2 and 5
    // counted from 0, which are 14 and 35 days after the start. With ten occurrences the index
    // must stay below 10, so kChangedOccurrences can be 3 at most (index 8).
    const DWORD original = a.start + static_cast<DWORD>(2 + 3 * k) * kSeriesInterval * kMinutesPerDay;
    // Moved by one hour. Since i is a multiple of 16 here, offsets 3 and 4 give Tomas and Greta
    // with the series' own last name, never Margit.
    a.changed.push_back({original, original + 60, u"Moved for " + FirstName(i + 3 + k) + u" " + LastName(i + 3 + k)});
  }
  return a;
}

struct Note {
  WideString title, text;
};
Note NoteItem(int i) { return {u"Note " + Number(i), Errand(i)}; }

// ---- into the store ----------------------------------------------------------

CEPROPVAL Text(CEPROPID id, const WideString& text) {
  // The value borrows the string's characters, so text must stay alive and unchanged until the
  // record is written; a temporary passed here would leave a dangling pointer.
  CEPROPVAL value{};
  value.propid = id;
  value.val.lpwstr = const_cast<LPWSTR>(text.c_str());
  return value;
}

CEPROPVAL Time(CEPROPID id, std::int64_t fileTime) {
  CEPROPVAL value{};
  value.propid = id;
  // Low half first, then high half: the first cast keeps the lower 32 bits, the shift brings down
  // the upper ones.
  value.val.filetime = FILETIME{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  return value;
}

CEPROPVAL Short(CEPROPID id, SHORT number) {
  CEPROPVAL value{};
  value.propid = id;
  value.val.iVal = number;
  return value;
}

// Borrows the vector's buffer as Text does its string: bytes must not be resized or destroyed
// before the record is written.
CEPROPVAL Blob(CEPROPID id, std::vector<BYTE>& bytes) {
  CEPROPVAL value{};
  value.propid = id;
  value.val.blob = CEBLOB{static_cast<DWORD>(bytes.size()), bytes.data()};
  return value;
}

class WritableDatabase {
 public:
  // Creates the database and opens it by the id just returned, hence the null name. When either
  // step fails the handle stays closed, and the caller learns of it from its first Add.
  explicit WritableDatabase(LPCWSTR name) {
    CEOID id = CeCreateDatabase(name, 0, 0, nullptr);
    if (id != 0) handle_ = DatabaseHandle(CeOpenDatabase(&id, nullptr, 0, 0, nullptr));
  }

  bool Add(std::vector<CEPROPVAL>& values) {
    // Object id 0 asks for a new record; the call returns the new record's id, or 0 on failure.
    // The open check comes first so that a closed handle is never passed on.
    return handle_.IsOpen() && CeWriteRecordProps(handle_.get(), 0, static_cast<WORD>(values.size()), values.data()) != 0;
  }

 private:
  DatabaseHandle handle_;
};

bool WriteContacts(int count) {
  WritableDatabase contacts(ContactsDatabaseName);
  for (int i = 0; i < count; ++i) {
    // Lives until the end of the loop body, past the Add call, because the property values point
    // into its strings.
    const Contact c = ContactItem(i);
    std::vector<CEPROPVAL> values = {Text(PropertyId::FileAs, c.fileAs),       Text(PropertyId::FirstName, c.first),
                                     Text(PropertyId::LastName, c.last),       Text(PropertyId::Company, c.company),
                                     Text(PropertyId::BusinessTelephone, c.phone), Text(PropertyId::Email1, c.email)};
    if (!contacts.Add(values)) return false;
  }
  return true;
}

bool WriteTasks(int count) {
  WritableDatabase tasks(TasksDatabaseName);
  for (int i = 0; i < count; ++i) {
    const Task t = TaskItem(i);
    std::vector<CEPROPVAL> values = {Text(PropertyId::Subject, t.subject), Time(PropertyId::TaskDueDate, t.due)};
    if (!tasks.Add(values)) return false;
  }
  return true;
}

// The recurrence blob of a repeating appointment: ten occurrences a week apart
// from its start, with its changed occurrences.
std::optional<std::vector<BYTE>> RecurrenceOf(const Appointment& a) {
  namespace blobs = quorix::blobs;
  blobs::SeriesRule rule;
  // A weekly series expressed as every seventh day, the same form as the export's
  // FREQ=DAILY;INTERVAL=7.
  rule.frequency = blobs::SeriesFrequency::Daily;
  rule.interval = kSeriesInterval;
  // The start is split into the midnight of its day and minutes after it: 09:00 gives a
  // startOffset of 540, and with one hour's length an endOffset of 600. The exceptions below carry
  // full minute values instead, not offsets.
  rule.from = a.start - a.start % kMinutesPerDay;
  rule.count = kOccurrences;
  rule.startOffset = a.start % kMinutesPerDay;
  rule.endOffset = rule.startOffset + 60;
  std::vector<blobs::ExceptionDescription> exceptions;
  for (const ChangedOccurrence& changed : a.changed) {
    blobs::ExceptionDescription exception;
    exception.originalStart = changed.originalStart;
    exception.start = changed.start;
    exception.end = changed.start + 60;
    exception.subject = changed.subject;
    exceptions.push_back(std::move(exception));
  }
  blobs::RecurrenceDescription description;
  std::string error;
  // A refused series gives no blob, which makes WriteAppointments fail and keeps the batch from
  // being committed.
  if (!blobs::DescribeSeries(rule, {}, std::move(exceptions), description, error)) {
    std::fprintf(stderr, "series: %s\n", error.c_str());
    return std::nullopt;
  }
  return blobs::WriteRecurrenceBlob(description);
}

// The time zone a series is kept in (its times are UTC), as an importer
// writes it: without one the find tool cannot date the series' first
// occurrence.
std::vector<BYTE> SeriesTimeZone() {
  TIME_ZONE_INFORMATION zone{};
  quorix::TimeZoneFromPosixRule("UTC0", zone);
  return quorix::blobs::WriteTimeZoneBlob(quorix::blobs::TimeZoneDescriptionFrom(zone));
}

bool WriteAppointments(int count) {
  WritableDatabase appointments(AppointmentsDatabaseName);
  // Built once and shared by all series; it stands outside the loop and must outlive the last Add,
  // since the records' values point into it.
  std::vector<BYTE> seriesZone = SeriesTimeZone();
  for (int i = 0; i < count; ++i) {
    const Appointment a = AppointmentItem(i);
    std::vector<CEPROPVAL> values = {Text(PropertyId::Subject, a.subject), Text(PropertyId::Location, a.location),
                                     Time(PropertyId::AppointmentStart, a.start * kFileTimePerMinute)};
    // Declared outside the if because Blob keeps a pointer into it: inside, the bytes would be
    // gone before Add reads them.
    std::optional<std::vector<BYTE>> recurrence;
    if (a.repeats) {
      recurrence = RecurrenceOf(a);
      if (!recurrence) return false;
      values.push_back(Short(PropertyId::Recurring, 1));
      values.push_back(Blob(PropertyId::Recurrence, *recurrence));
      values.push_back(Blob(PropertyId::AppointmentTimeZone, seriesZone));
    }
    if (!appointments.Add(values)) return false;
  }
  return true;
}

// ---- into files ----------------------------------------------------------------

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps the \r\n of the cards and calendars as written. When the file cannot be
  // opened, the stream is already in a failed state, the output does nothing and the function
  // returns false.
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string Utf8(const WideString& text) { return WideToUtf8(text); }

// A UTC date and time as iCalendar writes it.
std::string IcsTime(DWORD minutes) {
  // Minute values carry no seconds, so these are written as 00: the start of appointment 0 becomes
  // "20240101T090000Z".
  const quorix::blobs::CivilDate date = quorix::blobs::DateOfMinutes(minutes);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u00Z", date.year, date.month, date.day,
                static_cast<unsigned>(minutes % kMinutesPerDay / 60), static_cast<unsigned>(minutes % 60));
  return text;
}

std::string ContactCard(const Contact& c) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + Utf8(c.fileAs) + "\r\nN:" + Utf8(c.last) + ";" + Utf8(c.first) +
         "\r\nORG:" + Utf8(c.company) + "\r\nTEL;TYPE=WORK:" + Utf8(c.phone) + "\r\nEMAIL:" + Utf8(c.email) +
         "\r\nEND:VCARD\r\n";
}

std::string TaskCalendar(int i, const Task& t) {
  // Back from FILETIME to the minute values IcsTime takes. Task 0: 133500000000000000 / 600000000
  // = 222500000 minutes, written as 20240117T212000Z.
  const auto minutes = static_cast<DWORD>(t.due / kFileTimePerMinute);
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:task-" + std::to_string(i) + "\r\nSUMMARY:" +
         Utf8(t.subject) + "\r\nDUE:" + IcsTime(minutes) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string AppointmentCalendar(int i, const Appointment& a) {
  // The series and its changed occurrences share this UID; RECURRENCE-ID, holding the original
  // start, then tells which occurrence an event replaces. A UID of its own would make a changed
  // occurrence a separate appointment.
  const std::string uid = "UID:appointment-" + std::to_string(i) + "\r\n";
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n" + uid + "DTSTART:" + IcsTime(a.start) +
                     "\r\nSUMMARY:" + Utf8(a.subject) + "\r\nLOCATION:" + Utf8(a.location) + "\r\n";
  if (a.repeats) text += "RRULE:FREQ=DAILY;INTERVAL=" + std::to_string(kSeriesInterval) + ";COUNT=" + std::to_string(kOccurrences) + "\r\n";
  text += "END:VEVENT\r\n";
  for (const ChangedOccurrence& changed : a.changed) {
    text += "BEGIN:VEVENT\r\n" + uid + "RECURRENCE-ID:" + IcsTime(changed.originalStart) + "\r\nDTSTART:" +
            IcsTime(changed.start) + "\r\nSUMMARY:" + Utf8(changed.subject) + "\r\nEND:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

}  // namespace

bool WritePimDatabases(int count) {
  quorix::ObjectStoreBatch batch;
  // The && chain stops at the first failure, so Commit is reached only when all three databases
  // are complete. The checkpoint below has to come after it, because only committed pages can be
  // copied from the log into the file.
  if (!batch.ok() || !WriteContacts(count) || !WriteTasks(count) || !WriteAppointments(count) || !batch.Commit()) {
    std::fprintf(stderr, "writing the benchmark databases failed (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  // A device tool leaves its store with the write-ahead log copied into the
  // file and emptied; the benchmark's device is left the same way, so that
  // the search reads the file rather than a log of the whole import.
  sqlite3* store = nullptr;
  const std::string file = (quorix::DeviceFolder() / "objectstore.db").string();
  // Without SQLITE_OPEN_CREATE a missing file is an error; otherwise a wrong path would quietly
  // produce a new, empty database.
  const bool opened = sqlite3_open_v2(file.c_str(), &store, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (opened) sqlite3_busy_timeout(store, 2000);
  // A connection that has read nothing yet does not know the file is in WAL
  // mode, and its checkpoint call would do nothing and report success: the
  // pragma reads the file first.
  const bool checkpointed =
      opened && sqlite3_exec(store, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
  // Called even when the open failed, since SQLite usually hands out a connection in that case too
  // and it must be released. Closing a null pointer does nothing.
  sqlite3_close(store);
  // Counts as a failure of the whole function even though the records are committed; the benchmark
  // then stops before timing anything.
  if (!checkpointed) std::fprintf(stderr, "the store's log could not be checkpointed\n");
  return checkpointed;
}

bool WriteNotes(int count) {
  // Must stay the same path as NotesFolder() in the benchmark, which moves this folder aside to
  // time a start without notes.
  const std::filesystem::path folder = quorix::DeviceFolder() / "fs" / "My Documents";
  std::error_code error;
  // The error is not looked at: an existing folder is fine, and one that could not be made shows
  // up when the first note fails to be written.
  std::filesystem::create_directories(folder, error);
  for (int i = 0; i < count; ++i) {
    const Note note = NoteItem(i);
    if (!WriteFile(folder / (Utf8(note.title) + ".pwi"), Utf8(note.text))) {
      std::fprintf(stderr, "writing note %d failed\n", i);
      return false;
    }
  }
  return true;
}

bool ExportItems(int count, int notes, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Ends both loops at the first file that fails; files written before it stay in the folder.
  bool written = true;
  for (int i = 0; i < count && written; ++i) {
    const std::string n = std::to_string(i);
    // The items are built anew from their number rather than read from the store, so the export
    // matches the device only when it is given the same counts as the writers.
    written = WriteFile(folder / ("contact-" + n + ".vcf"), ContactCard(ContactItem(i))) &&
              WriteFile(folder / ("task-" + n + ".ics"), TaskCalendar(i, TaskItem(i))) &&
              WriteFile(folder / ("appointment-" + n + ".ics"), AppointmentCalendar(i, AppointmentItem(i)));
  }
  for (int i = 0; i < notes && written; ++i) {
    // Only the text goes into the file; the title, which is the file name on the device, is left
    // out.
    written = WriteFile(folder / ("note-" + std::to_string(i) + ".txt"), Utf8(NoteItem(i).text));
  }
  if (!written) std::fprintf(stderr, "exporting into %s failed\n", folder.c_str());
  return written;
}

}  // namespace bench
