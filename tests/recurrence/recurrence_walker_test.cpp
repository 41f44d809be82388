// Walk and ReadSeriesDates: the layout they read, the visitor calls in order, the
// visitor answers, and the bounds of every read.
#include "find/dates/recurrence_walker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "published_examples.h"
#include "recording_walker.h"
#include "tools/blobs/recurrence_blob.h"

namespace {

using namespace quorix::blobs;
using recurrence_test::FromHex;
using recurrence_test::PutDword;
using recurrence_test::PutWord;
using recurrence_test::RecordingWalker;
using recurrence_test::TextBytes;
using Calls = std::vector<std::string>;

// Builds recurrence blobs with WriteRecurrenceBlob or from published hexadecimal text, damages or
// shortens some of them, and runs them through a RecordingWalker. The walker logs its visitor
// calls as text lines, so a test compares Walk's answer and the list of calls with what it
// expects. That list shows how far a walk got before it completed, was stopped or met malformed
// data. ReadSeriesDates is held to the same layout and bounds but needs nothing behind the series
// values. Helpers such as TwoExceptions and TwoExceptionCalls describe the same blob from both
// sides and must change together.
constexpr DWORD StartDate = 213655680;  // 2007-03-26 00:00
// 36000 minutes, or 25 days, after StartDate.
constexpr DWORD EndDate = 213691680;    // 2007-04-20 00:00
constexpr DWORD StartOffset = 600;
constexpr DWORD EndOffset = 630;
// Repeats the four constants above as text in the visitor's argument order, start date, start
// offset, end date, end offset, so it has to change with them.
const std::string SeriesCall = "series 213655680 600 213691680 630";

std::vector<BYTE> Write(const RecurrenceDescription& description) {
  std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(description);
  EXPECT_TRUE(blob.has_value());
  return blob.value_or(std::vector<BYTE>{});
}

// Only patternType differs between the series the tests build. Types other than PatternTypeDay all
// get the weekly frequency, and day mask, day of month and nth are set whether or not the type
// uses them.
RecurrenceDescription Series(WORD patternType) {
  RecurrenceDescription description;
  description.recurFrequency = patternType == PatternTypeDay ? RecurFrequencyDaily : RecurFrequencyWeekly;
  description.patternType = patternType;
  description.dayMask = 0x32;
  description.dayOfMonth = 26;
  description.nth = 4;
  description.startDate = StartDate;
  description.endDate = EndDate;
  description.startTimeOffset = StartOffset;
  description.endTimeOffset = EndOffset;
  return description;
}

// The original start lies an hour before the new one. The visitor gets only the new start and end,
// so a walker that confused the two starts would log a wrong "times" line.
ExceptionDescription Exception(DWORD start) {
  ExceptionDescription exception;
  exception.start = start;
  exception.end = start + 30;
  exception.originalStart = start - 60;
  return exception;
}

std::string TimesCall(const ExceptionDescription& exception) {
  return "times " + std::to_string(exception.start) + " " + std::to_string(exception.end);
}

// The logged length is in bytes, not characters: "Moved" has five UTF-16 units and is logged with
// length 10.
std::string TextCall(DWORD type, std::u16string_view text) { return RecordingWalker::FieldCall(type, TextBytes(text)); }

// The walker delivers numbers as raw little-endian bytes, so 15 is logged as length 4 and
// 0f000000.
std::string DwordCall(DWORD type, DWORD value) {
  return RecordingWalker::FieldCall(type, {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)});
}

// A weekly series with two deleted dates, one modified date and two exceptions,
// each overriding subject and location.
RecurrenceDescription TwoExceptions() {
  RecurrenceDescription description = Series(PatternTypeWeek);
  description.deletedDates = {StartDate + 20160, StartDate + 30240};
  // One modified date against two exceptions: the walker can't take the number of records from the
  // modified dates without losing the second record.
  description.modifiedDates = {StartDate + 20160};
  // 20160 minutes are 14 days and 660 is 11:00, so the first exception falls on 9 April 2007 at
  // 11:00. The second is a week later at 12:00.
  ExceptionDescription first = Exception(StartDate + 20160 + 660);
  first.subject = u"Moved";
  first.location = u"Room 4";
  ExceptionDescription second = Exception(StartDate + 30240 + 720);
  second.subject = u"Later";
  second.location = u"Hall";
  description.exceptions = {first, second};
  return description;
}

Calls TwoExceptionCalls() {
  const RecurrenceDescription description = TwoExceptions();
  return {SeriesCall,
          "begin",
          TimesCall(description.exceptions[0]),
          TextCall(ExceptionFieldSubject, u"Moved"),
          TextCall(ExceptionFieldLocation, u"Room 4"),
          "end",
          "begin",
          TimesCall(description.exceptions[1]),
          TextCall(ExceptionFieldSubject, u"Later"),
          TextCall(ExceptionFieldLocation, u"Hall"),
          "end"};
}

TEST(Walk, AnswersByPatternLength) {
  // A daily pattern without deleted dates whose series values are all different,
  // so that each one's offset shows.
  std::vector<BYTE> daily(66, 0xEE);
  PutDword(daily, 6, 0);   // pattern type 0, calendar type 0
  // The modified count at offset 38 keeps its filler, yet the series values are found at 42:
  // without deleted dates that count is passed over, not used.
  PutDword(daily, 34, 0);  // no deleted dates
  // The blob stores start date, end date, start offset, end offset, with eight other bytes between
  // the two pairs. The visitor gets each date followed by its offset, hence 1001 1003 1002 1004.
  PutDword(daily, 42, 1001);
  PutDword(daily, 46, 1002);
  PutDword(daily, 58, 1003);
  PutDword(daily, 62, 1004);

  struct Case {
    const char* name;
    const BYTE* pattern;
    DWORD length;
    int answer;
    Calls calls;
  };
  // Pattern and calendar type take bytes 6 to 9, so 9 bytes are too few to tell what the pattern
  // is. The deleted count takes bytes 34 to 37, so 37 bytes cut it. A null pointer or a zero
  // length is a missing pattern, not a malformed one.
  const Case cases[] = {
      {"no pattern", nullptr, 66, WalkNoPattern, {}},
      {"length 0", daily.data(), 0, WalkNoPattern, {}},
      {"length 9", daily.data(), 9, WalkMalformed, {}},
      {"length 37 (deleted count cut)", daily.data(), 37, WalkMalformed, {}},
      {"length 65", daily.data(), 65, WalkMalformed, {}},
      {"length 66", daily.data(), 66, WalkCompleted, {"series 1001 1003 1002 1004"}},
  };
  for (const Case& c : cases) {
    RecordingWalker walker(c.pattern, c.length);
    EXPECT_EQ(walker.Walk(), c.answer) << c.name;
    EXPECT_EQ(walker.calls(), c.calls) << c.name;
  }
}

TEST(Walk, SeriesValuesFollowThePatternSpecificPart) {
  struct Case {
    WORD patternType;
    std::size_t specificSize;
  };
  // The specific part sits before the deleted count and shifts everything after it, so a daily
  // pattern needs 66 bytes for its series values, a weekly or monthly one 70 and a monthly-nth one
  // 74.
  const Case cases[] = {{PatternTypeDay, 0}, {PatternTypeWeek, 4}, {PatternTypeMonth, 4}, {PatternTypeMonthNth, 8}};
  for (const Case& c : cases) {
    const std::vector<BYTE> blob = Write(Series(c.patternType));
    ASSERT_GE(blob.size(), 66 + c.specificSize);
    struct Length {
      std::size_t length;
      int answer;
      Calls calls;
    };
    // In turn: the deleted count is cut, the modified count is missing, the end offset lacks its
    // last byte, the series values are just whole, and the full blob. No exception count is needed
    // at the fourth length because the series has no deleted dates.
    const Length lengths[] = {
        {37 + c.specificSize, WalkMalformed, {}},
        {38 + c.specificSize, WalkMalformed, {}},
        {65 + c.specificSize, WalkMalformed, {}},
        {66 + c.specificSize, WalkCompleted, {SeriesCall}},
        {blob.size(), WalkCompleted, {SeriesCall}},
    };
    for (const Length& l : lengths) {
      // A copy of exactly this length makes the buffer itself end there, instead of passing a
      // smaller length over the full blob.
      const std::vector<BYTE> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(l.length));
      RecordingWalker walker(cut);
      EXPECT_EQ(walker.Walk(), l.answer) << "type " << c.patternType << ", length " << l.length;
      EXPECT_EQ(walker.calls(), l.calls) << "type " << c.patternType << ", length " << l.length;
    }
  }
}

TEST(Walk, LeavesUninterpretedPatternsAlone) {
  RecurrenceDescription monthEnd = Series(PatternTypeMonthEnd);
  RecurrenceDescription otherCalendar = Series(PatternTypeDay);
  otherCalendar.calendarType = 1;
  RecurrenceDescription hijri = Series(PatternTypeHjMonthNth);
  // The published example has a plain monthly pattern type and is left alone because of its
  // calendar type, 8.
  const std::vector<BYTE> patterns[] = {Write(monthEnd), Write(otherCalendar), Write(hijri),
                                        FromHex(recurrence_test::YearlyHebrewLunarWithException)};
  for (const std::vector<BYTE>& pattern : patterns) {
    // The pattern number decides before anything else is read.
    for (const std::size_t length : {std::size_t{10}, pattern.size()}) {
      RecordingWalker walker(pattern.data(), static_cast<DWORD>(length));
      EXPECT_EQ(walker.Walk(), WalkCompleted) << "length " << length;
      EXPECT_TRUE(walker.calls().empty()) << "length " << length;
      EXPECT_FALSE(ReadSeriesDates(pattern.data(), static_cast<DWORD>(length)).has_value());
    }
  }
}

TEST(Walk, WeeklyPatternWithDeletedModifiedAndOneException) {
  RecurrenceDescription description = Series(PatternTypeWeek);
  // Two deleted dates but one modified date: the second occurrence is simply gone, and a plain
  // deletion causes no visitor call.
  description.deletedDates = {StartDate + 10080, StartDate + 20160};
  description.modifiedDates = {StartDate + 10080};
  ExceptionDescription exception = Exception(StartDate + 10080 + 660);
  exception.subject = u"Moved";
  exception.location = u"Room 4";
  description.exceptions = {exception};
  const std::vector<BYTE> blob = Write(description);

  RecordingWalker walker(blob);
  EXPECT_EQ(walker.Walk(), WalkCompleted);
  EXPECT_EQ(walker.calls(), (Calls{SeriesCall, "begin", TimesCall(exception), TextCall(ExceptionFieldSubject, u"Moved"),
                                   TextCall(ExceptionFieldLocation, u"Room 4"), "end"}));
}

TEST(Walk, DeliversEveryFieldInTableOrderAndPassesOverTheRest) {
  ExceptionDescription full = Exception(StartDate + 10080 + 660);
  full.subject = u"Subject";
  // Meeting type has no visitor call, but its four bytes lie between subject and reminder delta.
  // If the walker didn't step over them, the reminder delta would come out as 0x11111111.
  full.meetingType = 0x11111111;
  full.reminderDelta = 15;
  full.reminderSet = 1;
  full.location = u"Place";
  full.busyStatus = 2;
  full.allDay = 1;
  std::vector<BYTE> notes(300);
  // Multiplying by 7 gives 256 different byte values before the sequence repeats, so notes read
  // from a shifted position can't match.
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<BYTE>(i * 7);
  full.notes = notes;
  // These flags bring no data with them; a walker that stepped over bytes for them would misread
  // what follows.
  full.otherFlags = OverrideAttachment | 0x0200 | 0x8000;  // flags without a field
  ExceptionDescription meetingTypeOnly = Exception(StartDate + 20160 + 600);
  meetingTypeOnly.meetingType = 3;
  ExceptionDescription plain = Exception(StartDate + 30240 + 540);

  // The nth type has the longest specific part, 8 bytes, so the records are also found behind the
  // largest shift.
  RecurrenceDescription description = Series(PatternTypeMonthNth);
  description.deletedDates = {StartDate + 10080, StartDate + 20160, StartDate + 30240};
  description.modifiedDates = {StartDate + 10080, StartDate + 20160, StartDate + 30240};
  description.exceptions = {full, meetingTypeOnly, plain};
  const std::vector<BYTE> blob = Write(description);

  RecordingWalker walker(blob);
  EXPECT_EQ(walker.Walk(), WalkCompleted);
  EXPECT_EQ(walker.calls(), (Calls{SeriesCall,
                                   "begin",
                                   TimesCall(full),
                                   TextCall(ExceptionFieldSubject, u"Subject"),
                                   DwordCall(ExceptionFieldReminderDelta, 15),
                                   DwordCall(ExceptionFieldReminderSet, 1),
                                   TextCall(ExceptionFieldLocation, u"Place"),
                                   DwordCall(ExceptionFieldBusyStatus, 2),
                                   DwordCall(ExceptionFieldAllDay, 1),
                                   RecordingWalker::FieldCall(ExceptionFieldNotes, notes),
                                   "end",
                                   "begin",
                                   TimesCall(meetingTypeOnly),
                                   "end",
                                   "begin",
                                   TimesCall(plain),
                                   "end"}));
  ASSERT_EQ(walker.fields().size(), 7u);
  // The logged line shows only the first 64 bytes, so the full 300 are compared here.
  EXPECT_EQ(walker.fields()[6].second, notes) << "the notes are delivered whole";
}

TEST(Walk, VisitorAnswersSkipAndStop) {
  const std::vector<BYTE> blob = Write(TwoExceptions());
  const Calls all = TwoExceptionCalls();
  // Calls 0 to 10: series, begin, times, subject, location, end, begin, times, subject, location, end.
  auto pick = [&](std::initializer_list<int> indexes) {
    Calls calls;
    for (const int index : indexes) calls.push_back(all[static_cast<std::size_t>(index)]);
    return calls;
  };
  struct Case {
    const char* operation;
    int count;
    int answer;
    Calls calls;
  };
  // Any answer to the series call other than VisitContinue ends the walk, even an unknown 7.
  // Skipping at a field drops the record's remaining fields but keeps its end call, so skipping at
  // the location, the last field, changes nothing. At the end call, skip and stop both finish the
  // walk.
  const Case cases[] = {
      {"series", 0, VisitSkip, pick({0})},
      {"series", 0, VisitStop, pick({0})},
      {"series", 0, 7, pick({0})},
      // The skipped record still ends with OnExceptionEnd, and the next record is
      // read from the right place.
      {"begin", 0, VisitSkip, pick({0, 1, 5, 6, 7, 8, 9, 10})},
      {"begin", 1, VisitSkip, pick({0, 1, 2, 3, 4, 5, 6, 10})},
      {"begin", 0, VisitStop, pick({0, 1})},
      // No more calls for the record, not even its end.
      {"times", 0, VisitSkip, pick({0, 1, 2, 6, 7, 8, 9, 10})},
      {"times", 1, VisitSkip, pick({0, 1, 2, 3, 4, 5, 6, 7})},
      {"times", 0, VisitStop, pick({0, 1, 2})},
      {"field", 0, VisitSkip, pick({0, 1, 2, 3, 5, 6, 7, 8, 9, 10})},
      {"field", 1, VisitSkip, pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"field", 2, VisitSkip, pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 10})},
      {"field", 0, VisitStop, pick({0, 1, 2, 3})},
      {"end", 0, VisitSkip, pick({0, 1, 2, 3, 4, 5})},
      {"end", 0, VisitStop, pick({0, 1, 2, 3, 4, 5})},
      {"end", 1, VisitStop, all},
  };
  for (const Case& c : cases) {
    RecordingWalker walker(blob);
    // The count runs over the whole walk and not per record, so field 2 is the second record's
    // subject. An early end asked for by the visitor still counts as WalkCompleted.
    walker.Answer(c.operation, c.count, c.answer);
    EXPECT_EQ(walker.Walk(), WalkCompleted) << c.operation << " #" << c.count << " answering " << c.answer;
    EXPECT_EQ(walker.calls(), c.calls) << c.operation << " #" << c.count << " answering " << c.answer;
  }
}

// The blob does hold an exception record, but with no deleted dates the walk ends after the series
// call, so continuing and stopping there give the same result.
TEST(Walk, WithoutDeletedDatesTheRecordsAreNotRead) {
  RecurrenceDescription description = Series(PatternTypeDay);
  ExceptionDescription exception = Exception(StartDate + 600);
  exception.subject = u"Never read";
  description.exceptions = {exception};
  const std::vector<BYTE> blob = Write(description);
  for (const int answer : {VisitContinue, VisitStop}) {
    RecordingWalker walker(blob);
    walker.Answer("series", 0, answer);
    EXPECT_EQ(walker.Walk(), WalkCompleted);
    EXPECT_EQ(walker.calls(), Calls{SeriesCall});
  }
}

TEST(Walk, OnlyTheLowHalfOfTheModifiedCountCounts) {
  RecurrenceDescription description = TwoExceptions();
  std::vector<BYTE> blob = Write(description);
  // A weekly deleted count sits at offset 38, after the 4-byte specific part. Four bytes of count
  // and two dates of four bytes each put the modified count at 50.
  const std::size_t modifiedCountOffset = 38 + 4 + 4 * description.deletedDates.size();
  // Read as 32 bits, the count would ask for over two billion dates and make the pattern
  // malformed. The low 16 bits still say 1.
  PutDword(blob, modifiedCountOffset, 0x7FFF0000u | static_cast<DWORD>(description.modifiedDates.size()));
  RecordingWalker walker(blob);
  EXPECT_EQ(walker.Walk(), WalkCompleted);
  EXPECT_EQ(walker.calls(), TwoExceptionCalls());
}

// The offsets of the first exception record's parts in the TwoExceptions blob,
// and where its records end.
struct FirstRecordLayout {
  // Despite the names, the fields are byte positions in the blob: where a count is stored, not its
  // value.
  std::size_t exceptionCount;
  std::size_t subjectCount;
  std::size_t locationCount;
  std::size_t recordsEnd;
};

FirstRecordLayout LayoutOfTwoExceptions() {
  const RecurrenceDescription description = TwoExceptions();
  // With two deleted dates and one modified date this is 38 + 4 + 8 + 4 + 4 = 58. The 24 bytes of
  // series values follow, so the exception count is at 82.
  const std::size_t seriesStart =
      38 + 4 + 4 * description.deletedDates.size() + 4 + 4 * description.modifiedDates.size();
  const std::size_t exceptionCount = seriesStart + 24;
  // A record opens with 14 bytes: three 4-byte times and 2 bytes of flags. Each text then has two
  // 2-byte lengths before its characters, and the walker goes by the second, so the last 2 steps
  // over the first. That gives 100 for the subject and 114 for the location.
  const std::size_t subjectCount = exceptionCount + 2 + 14 + 2;
  const std::size_t locationCount = subjectCount + 2 + 2 * description.exceptions[0].subject->size() + 2;
  std::size_t recordsEnd = exceptionCount + 2;
  for (const ExceptionDescription& exception : description.exceptions) {
    // Per record: the 14 bytes, then 4 bytes of lengths and two bytes per character for each text.
    // The records take 44 and 40 bytes, so they end at 168.
    recordsEnd += 14 + 4 + 2 * exception.subject->size() + 4 + 2 * exception.location->size();
  }
  return {exceptionCount, subjectCount, locationCount, recordsEnd};
}

TEST(Walk, MalformedAsSoonAsAFieldRunsPastTheEnd) {
  const std::vector<BYTE> blob = Write(TwoExceptions());
  const FirstRecordLayout layout = LayoutOfTwoExceptions();
  const Calls all = TwoExceptionCalls();
  // A text that doesn't fit is never delivered, not even in part: the calls stop at the field
  // before it.
  const Calls throughTimes(all.begin(), all.begin() + 3);
  const Calls throughSubject(all.begin(), all.begin() + 4);

  struct Case {
    const char* name;
    std::size_t offset;  // where a count is overwritten
    bool wordCount;
    DWORD count;
    Calls calls;
  };
  // Half of this plus one is the smallest number of units that no longer fits, whether the
  // remainder is even or odd.
  const std::size_t left = blob.size() - layout.locationCount - 2;  // bytes after the location's count
  // In 32 bits, 2^30 + 2 dates take 8 bytes, the true size of the two stored dates, so a wrapped
  // product would go unnoticed. The series values come after the dates, hence no calls at all for
  // the three deleted counts.
  const Case cases[] = {
      {"subject longer than the rest", layout.subjectCount, true, 0xFFFF, throughTimes},
      {"location one unit too long", layout.locationCount, true, static_cast<DWORD>(left / 2 + 1), throughSubject},
      {"deleted count 2^30: four times it wraps to 0", 38, false, 0x40000000, {}},
      {"deleted count 2^30 + 2: four times it wraps to 8", 38, false, 0x40000002, {}},
      {"deleted count 2^32 - 1", 38, false, 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> broken = blob;
    if (c.wordCount) {
      PutWord(broken, c.offset, static_cast<WORD>(c.count));
    } else {
      PutDword(broken, c.offset, c.count);
    }
    RecordingWalker walker(broken);
    EXPECT_EQ(walker.Walk(), WalkMalformed) << c.name;
    EXPECT_EQ(walker.calls(), c.calls) << c.name;
  }
}

TEST(Walk, MoreRecordsCountedThanStored) {
  const FirstRecordLayout layout = LayoutOfTwoExceptions();
  const std::vector<BYTE> blob = Write(TwoExceptions());
  // Drops everything behind the second record. The first walk still completes, so it needs nothing
  // from there.
  std::vector<BYTE> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(layout.recordsEnd));
  {
    RecordingWalker walker(cut);
    EXPECT_EQ(walker.Walk(), WalkCompleted) << "the records end where the walk ends";
    EXPECT_EQ(walker.calls(), TwoExceptionCalls());
  }
  PutWord(cut, layout.exceptionCount, 3);
  RecordingWalker walker(cut);
  EXPECT_EQ(walker.Walk(), WalkMalformed);
  Calls calls = TwoExceptionCalls();
  // OnExceptionBegin is called before the record's times are read, so a visitor may see a begin
  // with neither times nor end after it.
  calls.push_back("begin");
  EXPECT_EQ(walker.calls(), calls);
}

TEST(Walk, NotesThatRunPastTheEndAreNeverDelivered) {
  RecurrenceDescription description = Series(PatternTypeWeek);
  description.deletedDates = {StartDate + 10080};
  description.modifiedDates = {StartDate + 10080};
  ExceptionDescription exception = Exception(StartDate + 10080 + 660);
  exception.subject = u"With notes";
  exception.notes = std::vector<BYTE>{'a', 'b', 'c', 'd'};
  description.exceptions = {exception};
  const std::vector<BYTE> blob = Write(description);
  // The notes count sits 4 bytes before the notes, which end just before the
  // 4-byte reserved block and the extended part.
  std::size_t notesCount = 0;
  // Looks for the count 4 in little-endian form followed by the first two notes bytes. The bound
  // of i + 8 keeps every index inside the blob.
  for (std::size_t i = 0; i + 8 <= blob.size(); ++i) {
    if (blob[i] == 4 && blob[i + 1] == 0 && blob[i + 2] == 0 && blob[i + 3] == 0 && blob[i + 4] == 'a' &&
        blob[i + 5] == 'b') {
      notesCount = i;
    }
  }
  ASSERT_NE(notesCount, 0u);
  // The bytes from the notes to the end of the blob, the largest count that can be valid.
  const DWORD room = static_cast<DWORD>(blob.size() - notesCount - 4);
  const Calls beforeNotes = {SeriesCall, "begin", TimesCall(exception), TextCall(ExceptionFieldSubject, u"With notes")};

  // Counts that reach past the end, including those whose sum with the offset
  // wraps around in 32 bits.
  for (const DWORD count : {room + 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu - static_cast<DWORD>(notesCount)}) {
    std::vector<BYTE> broken = blob;
    PutDword(broken, notesCount, count);
    RecordingWalker walker(broken);
    EXPECT_EQ(walker.Walk(), WalkMalformed) << "notes count " << count;
    EXPECT_EQ(walker.calls(), beforeNotes) << "notes count " << count;
  }
  // A count that takes exactly the rest of the pattern is read.
  std::vector<BYTE> exact = blob;
  PutDword(exact, notesCount, room);
  RecordingWalker walker(exact);
  EXPECT_EQ(walker.Walk(), WalkCompleted);
  ASSERT_EQ(walker.fields().size(), 2u);
  // The notes now include the reserved block and the extended part: the walker goes by the count
  // alone and can't tell where the real notes ended.
  EXPECT_EQ(walker.fields()[1].second.size(), room);
}

TEST(Walk, MissingExceptionCountAfterTheSeries) {
  RecurrenceDescription description = TwoExceptions();
  const std::vector<BYTE> blob = Write(description);
  const FirstRecordLayout layout = LayoutOfTwoExceptions();
  // The count takes two bytes, so these lengths leave none or one of them. The series has deleted
  // dates, which is why Walk needs the count here.
  for (const std::size_t length : {layout.exceptionCount, layout.exceptionCount + 1}) {
    const std::vector<BYTE> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length));
    RecordingWalker walker(cut);
    EXPECT_EQ(walker.Walk(), WalkMalformed) << "length " << length;
    EXPECT_EQ(walker.calls(), Calls{SeriesCall}) << "the series values were whole";
    const std::optional<SeriesDates> dates = ReadSeriesDates(cut.data(), static_cast<DWORD>(cut.size()));
    ASSERT_TRUE(dates.has_value()) << "the series values need nothing after them";
    EXPECT_EQ(dates->startDate, StartDate);
  }
  // One byte less cuts the end offset, the last of the series values.
  const std::vector<BYTE> shorter(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(layout.exceptionCount - 1));
  EXPECT_FALSE(ReadSeriesDates(shorter.data(), static_cast<DWORD>(shorter.size())).has_value());
}

TEST(Walk, PublishedExamples) {
  struct Case {
    std::string_view hex;
    Calls calls;
  };
  // The daily example has two deleted dates and an exception count of 0, so its walk reads that
  // count and finds no records.
  const Case cases[] = {
      {recurrence_test::WeeklyWithoutExceptions, {"series 213655680 600 213691680 630"}},
      {recurrence_test::DailyWithDeletedOccurrences, {"series 215776800 480 215815680 510"}},
      {recurrence_test::YearlyHebrewLunarWithException, {}},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> blob = FromHex(c.hex);
    RecordingWalker walker(blob);
    EXPECT_EQ(walker.Walk(), WalkCompleted);
    EXPECT_EQ(walker.calls(), c.calls);
  }
}

TEST(ReadSeriesDates, LocatesTheValuesAsWalkDoes) {
  // These blobs cover specific parts of 0, 4 and 8 bytes, with and without dates in front of the
  // series values.
  const std::vector<BYTE> blobs[] = {
      FromHex(recurrence_test::WeeklyWithoutExceptions), FromHex(recurrence_test::DailyWithDeletedOccurrences),
      Write(TwoExceptions()), Write(Series(PatternTypeMonthNth)), Write(Series(PatternTypeMonth))};
  for (const std::vector<BYTE>& blob : blobs) {
    RecordingWalker walker(blob);
    ASSERT_EQ(walker.Walk(), WalkCompleted);
    const std::optional<SeriesDates> dates = ReadSeriesDates(blob.data(), static_cast<DWORD>(blob.size()));
    ASSERT_TRUE(dates.has_value());
    ASSERT_FALSE(walker.calls().empty());
    EXPECT_EQ(walker.calls()[0], "series " + std::to_string(dates->startDate) + " " +
                                     std::to_string(dates->startOffset) + " " + std::to_string(dates->endDate) + " " +
                                     std::to_string(dates->endOffset));
  }
  // Fixed numbers as well, because the comparison above would pass if both readers made the same
  // mistake.
  const std::vector<BYTE> weekly = FromHex(recurrence_test::WeeklyWithoutExceptions);
  const std::optional<SeriesDates> dates = ReadSeriesDates(weekly.data(), static_cast<DWORD>(weekly.size()));
  ASSERT_TRUE(dates.has_value());
  EXPECT_EQ(dates->startDate, 213655680u);
  EXPECT_EQ(dates->endDate, 213691680u);
  EXPECT_EQ(dates->startOffset, 600u);
  EXPECT_EQ(dates->endOffset, 630u);
}

TEST(ReadSeriesDates, FailsWithoutWholeValues) {
  const std::vector<BYTE> daily = Write(Series(PatternTypeDay));
  EXPECT_FALSE(ReadSeriesDates(nullptr, 0).has_value());
  // The pointer decides before the length: 100 bytes are claimed, but nothing may be read through
  // null.
  EXPECT_FALSE(ReadSeriesDates(nullptr, 100).has_value());
  EXPECT_FALSE(ReadSeriesDates(daily.data(), 0).has_value());
  EXPECT_FALSE(ReadSeriesDates(daily.data(), 9).has_value());
  EXPECT_FALSE(ReadSeriesDates(daily.data(), 65).has_value());
  EXPECT_TRUE(ReadSeriesDates(daily.data(), 66).has_value());
  std::vector<BYTE> wrapping = Write(TwoExceptions());
  // Four times this count wraps to 0 in 32 bits, which would place the series values too early
  // instead of failing.
  PutDword(wrapping, 38, 0x40000000);  // the deleted count of a weekly pattern
  EXPECT_FALSE(ReadSeriesDates(wrapping.data(), static_cast<DWORD>(wrapping.size())).has_value());
}

}  // namespace
