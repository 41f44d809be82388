// Reading what the viewer shows of an item (see item_content.h).
#include "item_content.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "find/dates/minute_time.h"
#include "find/dates/recurrence_walker.h"
#include "find/records/category_table.h"
#include "find/records/note_file_info.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "platform/ink.h"
#include "platform/locale_format.h"
#include "platform/unique_handle.h"
#include "recurrence_words.h"
#include "tools/device/import/import_property_ids.h"

namespace {

namespace Id = PropertyId;
// Properties the device tool stores beside the platform's own when it imports
// cards and to-dos: a contact's birthday, a task's priority and completion, and
// the file an item came from (shown last, so the person can find it on the host).
namespace ImportedId = quorix::device_tool::ImportPropertyId;

// Longest note file the viewer reads whole.
constexpr DWORD LargestNoteFile = 4 * 1024 * 1024;

// One record read whole, looked up by exact property id.
class RecordValues {
 public:
  // A database that does not open or a record that is not found leaves record_ empty. The readers
  // test that through operator bool before they ask for values.
  RecordValues(DatabaseKind kind, CEOID record) {
    CEOID databaseId = 0;
    database_ = OpenDatabase(kind, 0, false, &databaseId);
    if (database_.IsOpen() && SeekRecord(database_.get(), record)) record_ = ReadCurrentRecord(database_.get());
  }
  explicit operator bool() const { return static_cast<bool>(record_); }

  // The whole id is compared, including the type in its low half, and a value marked as not found
  // counts as absent. The pointer refers into record_, so it must not be kept longer than this
  // object.
  const CEPROPVAL* Find(CEPROPID id) const {
    for (const CEPROPVAL& value : record_.Values())
      if (value.propid == id && !IsPropertyNotFound(value)) return &value;
    return nullptr;
  }
  // The union member is read without a check of the type, so the caller must pass the id of a text
  // property. The same holds for the time, number and blob readers below.
  WideString Text(CEPROPID id) const {
    const CEPROPVAL* value = Find(id);
    return value ? WideString(WideView(value->val.lpwstr)) : WideString();
  }
  const FILETIME* Time(CEPROPID id) const {
    const CEPROPVAL* value = Find(id);
    return value ? &value->val.filetime : nullptr;
  }
  // Zero stands for both a missing property and a stored zero. The callers rely on this: no
  // priority and priority 0 both show nothing.
  LONG Number(CEPROPID id) const {
    const CEPROPVAL* value = Find(id);
    return value ? value->val.lVal : 0;
  }
  const CEBLOB* Blob(CEPROPID id) const {
    const CEPROPVAL* value = Find(id);
    return value ? &value->val.blob : nullptr;
  }

 private:
  // Declared before record_ so that it is destroyed after it: the record is released while its
  // database is still open.
  DatabaseHandle database_;
  CurrentRecord record_;
};

// The text of note bytes through the ink converter; empty when they hold none.
WideString InkText(const BYTE* data, DWORD length) {
  if (!data || length == 0) return {};
  LPWSTR text = nullptr;
  // A failed conversion and a missing result both count as no text, so the caller can try another
  // source or leave the line out.
  if (FAILED(InkToString(length, data, &text)) || !text) return {};
  WideString result(WideView(text));
  // The converter's text is task memory that this function must free, which is why it is copied
  // into result first.
  CoTaskMemFree(text);
  // Line breaks show as one break each.
  WideString lines;
  // Dropping the carriage returns turns each "\r\n" into a single "\n".
  for (WCHAR c : result)
    if (c != u'\r') lines += c;
  return lines;
}

WideString NotesText(const RecordValues& values) {
  // The second property is read only when the first is missing or converts to no text.
  for (CEPROPID id : {Id::Notes, Id::SecondNotes})
    if (const CEBLOB* blob = values.Blob(id)) {
      WideString text = InkText(blob->lpb, blob->dwCount);
      if (!text.empty()) return text;
    }
  return {};
}

WideString CategoryNames(const RecordValues& values) {
  const CEBLOB* blob = values.Blob(Id::Categories);
  if (!blob || blob->dwCount == 0) return {};
  CategoryTable table;
  // Without the category table the stored bytes cannot be turned into names, so the line is left
  // out.
  if (!table.Open()) return {};
  table.Reload();
  WideString joined;
  table.JoinNames(blob->lpb, blob->dwCount, joined);
  table.Close();
  WideString names;
  // Puts a space after each comma for reading, so "Business,Family" becomes "Business, Family".
  for (WCHAR c : joined) {
    names += c;
    if (c == u',') names += u' ';
  }
  return names;
}

WideString DateText(const SYSTEMTIME& time) {
  WCHAR text[80] = {};
  // The order of the parts is fixed by the picture, while the day and month names follow the
  // user's locale. A failure gives empty text, which ItemContent::Add then drops.
  if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, u"dddd, d MMMM yyyy", text, 80) == 0) return {};
  return WideString(WideView(text));
}

WideString TimeText(const SYSTEMTIME& time) {
  WCHAR text[40] = {};
  // With no picture given, the locale's own time format is used, without the seconds.
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, text, 40) == 0) return {};
  return WideString(WideView(text));
}

// The end of an occurrence: its time, with its date when it ends on another day.
WideString SameDateText(const SYSTEMTIME& end, const SYSTEMTIME& start) {
  // An occurrence from 22:00 to 23:00 ends in a time alone; one from 22:00 to 01:00 gets the date
  // of the next day in front.
  if (end.wYear == start.wYear && end.wMonth == start.wMonth && end.wDay == start.wDay) return TimeText(end);
  return DateText(end) + u" " + TimeText(end);
}

WideString FileTimeDate(const FILETIME* time) {
  SYSTEMTIME date{};
  // A missing time, one that cannot be converted and a year from 4500 on all count as no date, so
  // the line disappears.
  if (!time || !FileTimeToSystemTime(time, &date) || date.wYear >= 4500) return {};
  return DateText(date);
}

// An iCalendar priority in words: 1 to 4 high, 5 normal, 6 to 9 low.
WideString PriorityText(LONG priority) {
  // Zero is also what Number gives for a missing property, so a task without a priority gets no
  // line.
  if (priority <= 0 || priority > 9) return {};
  if (priority < 5) return u"high";
  return priority == 5 ? u"normal" : u"low";
}

// A done task's completion: the day it was done, or only that it is done.
WideString CompletionText(const RecordValues& values) {
  if (values.Number(ImportedId::Completed) == 0) return {};
  // The flag decides whether the task is done; the time only adds the day. A done task without a
  // usable time therefore still shows "yes".
  WideString day = FileTimeDate(values.Time(ImportedId::CompletedAt));
  return day.empty() ? WideString(u"yes") : day;
}

// The changed occurrence of a series closest to a start, within a day.
class OccurrenceFinder : public RecurrenceWalker {
 public:
  // Walk in the base class drives the callbacks below. Each exception is gathered in current_ from
  // its begin, times and field calls, and only its end call decides whether it replaces found. The
  // target must be in the same minute count as the exception starts.
  OccurrenceFinder(const BYTE* pattern, DWORD length, DWORD target)
      : RecurrenceWalker(pattern, length), target_(target) {}

  int OnSeriesDates(DWORD, DWORD startOffset, DWORD, DWORD endOffset) override {
    // The length of a regular occurrence in minutes: offsets 540 and 600 give 60. The values are
    // unsigned, so an end that is not after the start gives 0 instead of wrapping round.
    seriesMinutes = endOffset > startOffset ? endOffset - startOffset : 0;
    return VisitContinue;
  }
  int OnExceptionBegin() override {
    // Starts from a blank record, or fields that this exception lacks would carry over from the
    // one before.
    current_ = Occurrence{};
    return VisitContinue;
  }
  int OnExceptionTimes(DWORD start, DWORD end) override {
    current_.start = start;
    current_.minutes = end > start ? end - start : 0;
    return VisitContinue;
  }
  int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override {
    switch (type) {
      case ExceptionFieldSubject: current_.subject = Units(data, length); break;
      case ExceptionFieldLocation: current_.location = Units(data, length); break;
      case ExceptionFieldNotes: current_.notes = InkText(data, length); break;
      // The length is tested before the first byte is read. allDaySet tells an exception that says
      // "not all day" from one that says nothing, in which case the series' own value stays.
      case ExceptionFieldAllDay: current_.allDay = length >= 4 && data[0] == 1; current_.allDaySet = true; break;
      default: break;
    }
    return VisitContinue;
  }
  int OnExceptionEnd() override {
    // The smaller value is taken from the larger because unsigned subtraction would wrap round.
    const DWORD distance = current_.start > target_ ? current_.start - target_ : target_ - current_.start;
    // 1440 minutes are one day. With a target of 5000, an exception at 4900 is taken first
    // (distance 100) and one at 5060 replaces it (60). A later one at 4940 is also 60 away and
    // does not, since only a smaller distance wins.
    if (distance <= 1440 && (!found || distance < bestDistance_)) {
      found = current_;
      bestDistance_ = distance;
    }
    return VisitContinue;
  }

  // Empty texts mean that the exception did not change them.
  struct Occurrence {
    DWORD start = 0;
    DWORD minutes = 0;
    WideString subject;
    WideString location;
    WideString notes;
    bool allDay = false;
    bool allDaySet = false;
  };
  std::optional<Occurrence> found;
  DWORD seriesMinutes = 0;

 private:
  static WideString Units(const BYTE* data, DWORD length) {
    // Rounds down to whole UTF-16 units, so an odd last byte is ignored. The bytes are copied
    // because the data need not be aligned for WCHAR, and stored terminators are cut off
    // afterwards.
    WideString text(length / sizeof(WCHAR), u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(WCHAR));
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  }

  DWORD target_;
  DWORD bestDistance_ = 0;
  OccurrenceFinder::Occurrence current_;
};

}  // namespace

void ItemContent::Add(WideStringView label, WideStringView value) {
  // Empty values are dropped here, so the readers below can add each field without testing it
  // first.
  if (!value.empty()) lines.push_back({WideString(label), WideString(value)});
}

WideString ItemContent::Text() const {
  WideString text = title;
  for (const ViewerLine& line : lines) text += u"\n" + line.label + u": " + line.value;
  return text;
}

std::optional<ItemContent> ReadAppointmentContent(CEOID record, const SYSTEMTIME* date) {
  RecordValues values(DatabaseKind::Appointments, record);
  if (!values) return std::nullopt;
  ItemContent content;
  WideString subject = values.Text(Id::Subject);
  WideString location = values.Text(Id::Location);
  WideString notes = NotesText(values);
  bool allDay = values.Number(Id::AllDayEvent) == 1;
  // Stays unset for an appointment that is not a series, and then no end is shown.
  std::optional<DWORD> minutes;
  WideString repetition;

  const CEBLOB* pattern = values.Blob(Id::Recurrence);
  // Both the flag and a pattern that is not empty are required before the item is treated as a
  // series.
  if (pattern && pattern->dwCount > 0 && values.Number(Id::Recurring) != 0) {
    repetition = RecurrenceInWords(pattern->lpb, pattern->dwCount);
    // Without a date the target is 0, and whatever the finder picks for it is ignored by the test
    // of date below. The walk is still needed for the length of the series.
    OccurrenceFinder finder(pattern->lpb, pattern->dwCount, date ? SystemTimeToMinutes(*date) : 0);
    finder.Walk();
    minutes = finder.seriesMinutes;
    if (date && finder.found) {
      const auto& occurrence = *finder.found;
      // Only what the exception carries replaces the values of the series; an empty field keeps
      // the series' text.
      if (!occurrence.subject.empty()) subject = occurrence.subject;
      if (!occurrence.location.empty()) location = occurrence.location;
      if (!occurrence.notes.empty()) notes = occurrence.notes;
      if (occurrence.allDaySet) allDay = occurrence.allDay;
      // The length always comes from the exception, even when it is 0; in that case the end is
      // left out.
      minutes = occurrence.minutes;
      content.Add(u"Changed", u"this occurrence differs from the series");
    }
  }

  content.title = subject.empty() ? WideString(u"Appointment") : subject;
  content.Add(u"Location", location);
  if (date && date->wYear > 0) {
    content.Add(u"Date", DateText(*date));
    if (allDay) {
      content.Add(u"Time", u"all day");
    } else {
      content.Add(u"Starts", TimeText(*date));
      SYSTEMTIME end = *date;
      // AddMinutes moves end in place, so it works on a copy of the start. A start at 23:30 with
      // 60 minutes gives 00:30 on the next day, which is then shown with its date.
      if (minutes && *minutes > 0 && AddMinutes(end, static_cast<LONG>(*minutes)))
        content.Add(u"Ends", SameDateText(end, *date));
    }
  }
  content.Add(u"Repeats", repetition);
  content.Add(u"Categories", CategoryNames(values));
  content.Add(u"Notes", notes);
  content.Add(u"File", values.Text(ImportedId::SourceFile));
  return content;
}

std::optional<ItemContent> ReadTaskContent(CEOID record) {
  RecordValues values(DatabaseKind::Tasks, record);
  if (!values) return std::nullopt;
  ItemContent content;
  const WideString subject = values.Text(Id::Subject);
  // A title is needed even for a blank subject, because the viewer uses it as both heading and
  // dialog caption.
  content.title = subject.empty() ? WideString(u"Task") : subject;
  content.Add(u"Starts", FileTimeDate(values.Time(Id::TaskStartDate)));
  content.Add(u"Due", FileTimeDate(values.Time(Id::TaskDueDate)));
  content.Add(u"Priority", PriorityText(values.Number(ImportedId::Priority)));
  content.Add(u"Completed", CompletionText(values));
  content.Add(u"Categories", CategoryNames(values));
  content.Add(u"Notes", NotesText(values));
  content.Add(u"File", values.Text(ImportedId::SourceFile));
  return content;
}

std::optional<ItemContent> ReadContactContent(CEOID record) {
  RecordValues values(DatabaseKind::Contacts, record);
  if (!values) return std::nullopt;
  ItemContent content;
  struct Labelled {
    const char16_t* label;
    CEPROPID id;
  };
  // The order of the rows is the order on the screen. A new row must name a text property, because
  // the loop below reads each of them with Text.
  static constexpr Labelled Fields[] = {
      {u"First name", Id::FirstName},
      {u"Last name", Id::LastName},
      {u"Suffix", Id::NameSuffix},
      {u"Company", Id::Company},
      {u"Job title", Id::JobTitle},
      {u"Department", Id::Department},
      {u"Office", Id::OfficeLocation},
      {u"Work phone", Id::BusinessTelephone},
      {u"Home phone", Id::HomeTelephone},
      {u"Home phone 2", Id::SecondHomeTelephone},
      {u"Mobile", Id::MobileTelephone},
      {u"Radio phone", Id::RadioTelephone},
      {u"Car phone", Id::CarTelephone},
      {u"Work fax", Id::BusinessFax},
      {u"Home fax", Id::HomeFax},
      {u"E-mail", Id::Email1},
      {u"E-mail 2", Id::Email2},
      {u"E-mail 3", Id::Email3},
  };
  // The stored display name wins. Otherwise the name is put together from its parts, and the space
  // depends on the last name, so a first name alone gets no trailing space.
  WideString name = values.Text(Id::FileAs);
  if (name.empty()) name = values.Text(Id::FirstName) + (values.Text(Id::LastName).empty() ? u"" : u" ") +
                           values.Text(Id::LastName);
  content.title = name.empty() ? WideString(u"Contact") : name;
  for (const Labelled& field : Fields) content.Add(field.label, values.Text(field.id));
  content.Add(u"Birthday", FileTimeDate(values.Time(ImportedId::Birthday)));
  // Three postal addresses of five lines each, in property order.
  static constexpr const char16_t* AddressLabels[] = {u"Address", u"Address 2", u"Address 3"};
  for (CEPROPID address = 0; address < 3; ++address) {
    WideString lines;
    for (CEPROPID line = 0; line < 5; ++line) {
      const WideString text = values.Text(Id::PostalAddressFirst + ((address * 5 + line) << 16));
      if (text.empty()) continue;
      // The break goes in only between two parts that have text, so a missing street or region
      // leaves no blank row.
      if (!lines.empty()) lines += u"\n";
      lines += text;
    }
    content.Add(AddressLabels[address], lines);
  }
  content.Add(u"Categories", CategoryNames(values));
  content.Add(u"Notes", NotesText(values));
  content.Add(u"File", values.Text(ImportedId::SourceFile));
  return content;
}

// Unlike the record readers this always gives content: when the file cannot be read, the title and
// the alarm remain.
ItemContent ReadAlarmNoteContent(const NoteFileInfo& note) {
  ItemContent content;
  content.title = note.title.Empty() ? WideString(u"Note") : note.title.ToWideString();
  if (note.noteKind == NoteKindAlarm) {
    content.Add(u"Alarm", DateText(note.alarmTime) + u" " + TimeText(note.alarmTime));
  }
  UniqueHandle file(CreateFileW(note.fullPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Valid()) {
    const DWORD size = GetFileSize(file.Get(), nullptr);
    // The size is checked before the buffer is allocated, so an empty, oversized or unmeasurable
    // file adds no text.
    if (size != INVALID_FILE_SIZE && size > 0 && size <= LargestNoteFile) {
      std::vector<BYTE> bytes(size);
      DWORD read = 0;
      // Converts the number of bytes actually read, which may be smaller than the size asked for.
      if (ReadFile(file.Get(), bytes.data(), size, &read, nullptr)) content.Add(u"Text", InkText(bytes.data(), read));
    }
  }
  return content;
}
