// The recurrence pattern reader: locating the series values and walking the
// exception records, with every read checked against the pattern's length.
#include "find/dates/recurrence_walker.h"

#include <cstdint>

namespace {

// A read position in bytes that are not trusted. The position never passes the
// end, so the room left is always size - position and no check can wrap; counts
// from the data are widened to 64 bits before they are multiplied or added.
class PatternCursor {
 public:
  PatternCursor(const BYTE* data, DWORD size) : data_(data), size_(size) {}

  bool Seek(std::uint64_t offset) {
    if (offset > size_) return false;
    position_ = offset;
    return true;
  }
  bool Skip(std::uint64_t count) {
    if (count > size_ - position_) return false;
    position_ += count;
    return true;
  }
  // Points at the next count bytes and passes over them.
  bool Take(std::uint64_t count, const BYTE*& at) {
    const BYTE* here = data_ + position_;
    if (!Skip(count)) return false;
    at = here;
    return true;
  }
  bool ReadWord(WORD& value) {
    const BYTE* at = nullptr;
    if (!Take(2, at)) return false;
    value = static_cast<WORD>(at[0] | (at[1] << 8));
    return true;
  }
  bool ReadDword(DWORD& value) {
    const BYTE* at = nullptr;
    if (!Take(4, at)) return false;
    value = static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
            (static_cast<DWORD>(at[3]) << 24);
    return true;
  }

 private:
  const BYTE* data_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// Fixed offsets of the pattern, before the pattern-specific part (of size s)
// moves what follows it.
constexpr std::uint64_t PatternNumberOffset = 6;  // pattern type and calendar type, read as one number
constexpr std::uint64_t DeletedCountOffset = 34;  // + s
constexpr std::uint64_t SeriesWithoutDeletedOffset = 42;  // + s: where StartDate lies when nothing was deleted

// Size of the pattern-specific part for the pattern numbers that are interpreted:
// day, week, month and month-nth, all of the default calendar.
std::optional<std::uint64_t> PatternSpecificSize(DWORD patternNumber) {
  switch (patternNumber) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 4;
    case 3:
      return 8;
    default:
      return std::nullopt;
  }
}

enum class Located { Found, NotInterpreted, Malformed };

struct SeriesPart {
  SeriesDates dates;
  DWORD deletedCount = 0;
};

// Finds the four series values and leaves the cursor just after them, where the
// exception count lies.
Located LocateSeries(PatternCursor& cursor, SeriesPart& part) {
  DWORD patternNumber = 0;
  if (!cursor.Seek(PatternNumberOffset) || !cursor.ReadDword(patternNumber)) return Located::Malformed;
  const std::optional<std::uint64_t> specificSize = PatternSpecificSize(patternNumber);
  if (!specificSize) return Located::NotInterpreted;
  if (!cursor.Seek(DeletedCountOffset + *specificSize) || !cursor.ReadDword(part.deletedCount)) {
    return Located::Malformed;
  }
  if (part.deletedCount == 0) {
    // The device writes no modified dates without deleted ones, so the series
    // values lie at fixed offsets.
    if (!cursor.Seek(SeriesWithoutDeletedOffset + *specificSize)) return Located::Malformed;
  } else {
    DWORD modifiedCount = 0;
    if (!cursor.Skip(std::uint64_t{4} * part.deletedCount) || !cursor.ReadDword(modifiedCount) ||
        !cursor.Skip(std::uint64_t{4} * (modifiedCount & 0xFFFF))) {
      return Located::Malformed;
    }
  }
  SeriesDates& dates = part.dates;
  if (!cursor.ReadDword(dates.startDate) || !cursor.ReadDword(dates.endDate) ||
      !cursor.Skip(8) ||  // ReaderVersion2, WriterVersion2
      !cursor.ReadDword(dates.startOffset) || !cursor.ReadDword(dates.endOffset)) {
    return Located::Malformed;
  }
  return Located::Found;
}

// How an exception field is laid out.
enum class FieldForm {
  Text,     // 2 bytes passed over, a 16-bit count of UTF-16 units, the units
  Dword,    // 4 bytes
  Counted,  // a 32-bit byte count, the bytes
};

struct FieldLayout {
  WORD flag;
  FieldForm form;
  bool delivered;
};

// The fields an exception record can carry, in the order they are stored. Other
// flag bits carry no field.
constexpr FieldLayout ExceptionFields[] = {
    {ExceptionFieldSubject, FieldForm::Text, true},
    {0x0002, FieldForm::Dword, false},  // meeting type
    {ExceptionFieldReminderDelta, FieldForm::Dword, true},
    {ExceptionFieldReminderSet, FieldForm::Dword, true},
    {ExceptionFieldLocation, FieldForm::Text, true},
    {ExceptionFieldBusyStatus, FieldForm::Dword, true},
    {ExceptionFieldAllDay, FieldForm::Dword, true},
    {ExceptionFieldNotes, FieldForm::Counted, true},
};

bool ReadField(PatternCursor& cursor, FieldForm form, const BYTE*& data, std::uint64_t& length) {
  switch (form) {
    case FieldForm::Text: {
      WORD units = 0;
      if (!cursor.Skip(2) || !cursor.ReadWord(units)) return false;
      length = std::uint64_t{2} * units;
      break;
    }
    case FieldForm::Dword:
      length = 4;
      break;
    case FieldForm::Counted: {
      DWORD bytes = 0;
      if (!cursor.ReadDword(bytes)) return false;
      length = bytes;
      break;
    }
  }
  return cursor.Take(length, data);
}

// What becomes of the walk after one exception record.
enum class RecordOutcome { Next, End, Malformed };

RecordOutcome WalkRecord(RecurrenceWalker& walker, PatternCursor& cursor) {
  const int begin = walker.OnExceptionBegin();
  if (begin == VisitStop) return RecordOutcome::End;
  bool skipped = begin == VisitSkip;
  bool silent = false;  // no call at all for the rest of the record, OnExceptionEnd included

  DWORD start = 0;
  DWORD end = 0;
  if (!cursor.ReadDword(start) || !cursor.ReadDword(end)) return RecordOutcome::Malformed;
  if (!skipped) {
    const int times = walker.OnExceptionTimes(start, end);
    if (times == VisitStop) return RecordOutcome::End;
    if (times == VisitSkip) skipped = silent = true;
  }

  WORD flags = 0;
  if (!cursor.Skip(4) ||  // the occurrence's original date
      !cursor.ReadWord(flags)) {
    return RecordOutcome::Malformed;
  }
  for (const FieldLayout& field : ExceptionFields) {
    if ((flags & field.flag) == 0) continue;
    const BYTE* data = nullptr;
    std::uint64_t length = 0;
    if (!ReadField(cursor, field.form, data, length)) return RecordOutcome::Malformed;
    if (skipped || !field.delivered) continue;
    // A field lies inside a pattern whose length is a DWORD, so its length fits one.
    const int answer = walker.OnExceptionField(data, static_cast<DWORD>(length), field.flag);
    if (answer == VisitStop) return RecordOutcome::End;
    if (answer == VisitSkip) skipped = true;
  }

  if (silent) return RecordOutcome::Next;
  const int finish = walker.OnExceptionEnd();
  return finish == VisitSkip || finish == VisitStop ? RecordOutcome::End : RecordOutcome::Next;
}

}  // namespace

int RecurrenceWalker::OnSeriesDates(DWORD, DWORD, DWORD, DWORD) { return VisitContinue; }
int RecurrenceWalker::OnExceptionBegin() { return VisitContinue; }
int RecurrenceWalker::OnExceptionTimes(DWORD, DWORD) { return VisitContinue; }
int RecurrenceWalker::OnExceptionField(const BYTE*, DWORD, DWORD) { return VisitContinue; }
int RecurrenceWalker::OnExceptionEnd() { return VisitContinue; }

int RecurrenceWalker::Walk() {
  if (!pattern_ || length_ == 0) return WalkNoPattern;
  PatternCursor cursor(pattern_, length_);
  SeriesPart part;
  switch (LocateSeries(cursor, part)) {
    case Located::NotInterpreted:
      return WalkCompleted;
    case Located::Malformed:
      return WalkMalformed;
    case Located::Found:
      break;
  }
  const SeriesDates& dates = part.dates;
  const int answer = OnSeriesDates(dates.startDate, dates.startOffset, dates.endDate, dates.endOffset);
  // Without deleted occurrences there are no exception records to read.
  if (part.deletedCount == 0 || answer != VisitContinue) return WalkCompleted;

  WORD exceptionCount = 0;
  if (!cursor.ReadWord(exceptionCount)) return WalkMalformed;
  for (WORD i = 0; i < exceptionCount; ++i) {
    switch (WalkRecord(*this, cursor)) {
      case RecordOutcome::Next:
        break;
      case RecordOutcome::End:
        return WalkCompleted;
      case RecordOutcome::Malformed:
        return WalkMalformed;
    }
  }
  return WalkCompleted;
}

std::optional<SeriesDates> ReadSeriesDates(const BYTE* pattern, DWORD length) {
  if (!pattern) return std::nullopt;
  PatternCursor cursor(pattern, length);
  SeriesPart part;
  if (LocateSeries(cursor, part) != Located::Found) return std::nullopt;
  return part.dates;
}
