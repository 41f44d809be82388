// The recurrence pattern writer: the published layout around the device's own
// exception records.
#include "tools/blobs/recurrence_blob.h"

#include <limits>

#include "tools/blobs/little_endian.h"

namespace quorix::blobs {

namespace {

// Turns a recurrence description into one blob, appended front to back through a single writer.
// WriteRecurrenceBlob first has the counts and lengths checked, because the later casts to WORD
// and DWORD would cut larger values silently. The exceptions are then written in two passes, all
// records first and all extended parts after them; only their shared order ties a part to its
// record.
constexpr std::size_t MaxTextUnits = 0xFFFE;  // the first length word holds n + 1

bool TextFits(const std::optional<WideString>& text) { return !text || text->size() <= MaxTextUnits; }

// otherFlags may not hold a bit of OverridesWithField: such bits come from the optional fields in
// OverrideFlags, and one set by hand would announce a field that is not written. A text of 65534
// units still fits, as its n + 1 is 65535.
bool ExceptionFits(const ExceptionDescription& exception) {
  return (exception.otherFlags & OverridesWithField) == 0 && TextFits(exception.subject) &&
         TextFits(exception.location) &&
         (!exception.notes || exception.notes->size() <= std::numeric_limits<DWORD>::max());
}

bool DescriptionFits(const RecurrenceDescription& description) {
  // The exception count is stored in a word, hence 0xFFFF, while the date counts take a dword.
  // Refusing unknown pattern types here means that only day patterns reach the default case of
  // WritePatternSpecific.
  if (!PatternTypeSpecificSize(description.patternType) || description.exceptions.size() > 0xFFFF ||
      description.deletedDates.size() > std::numeric_limits<DWORD>::max() ||
      description.modifiedDates.size() > std::numeric_limits<DWORD>::max()) {
    return false;
  }
  for (const ExceptionDescription& exception : description.exceptions) {
    if (!ExceptionFits(exception)) return false;
  }
  return true;
}

// A bit depends on whether the field is present, not on its value: an allDay of 0 still sets its
// bit, because WriteExceptionRecord writes that 0. The two must test the same fields.
WORD OverrideFlags(const ExceptionDescription& exception) {
  WORD flags = exception.otherFlags;
  if (exception.subject) flags |= OverrideSubject;
  if (exception.meetingType) flags |= OverrideMeetingType;
  if (exception.reminderDelta) flags |= OverrideReminderDelta;
  if (exception.reminderSet) flags |= OverrideReminderSet;
  if (exception.location) flags |= OverrideLocation;
  if (exception.busyStatus) flags |= OverrideBusyStatus;
  if (exception.allDay) flags |= OverrideAllDay;
  if (exception.notes) flags |= OverrideNotes;
  return flags;
}

// The bytes written for each type must agree with PatternTypeSpecificSize: none, 4 or 8.
void WritePatternSpecific(LittleEndianWriter& out, const RecurrenceDescription& description) {
  switch (description.patternType) {
    case PatternTypeWeek:
      out.Dword(description.dayMask);
      break;
    case PatternTypeMonth:
    case PatternTypeMonthEnd:
    case PatternTypeHjMonth:
    case PatternTypeHjMonthEnd:
      out.Dword(description.dayOfMonth);
      break;
    case PatternTypeMonthNth:
    case PatternTypeHjMonthNth:
      out.Dword(description.dayMask);
      out.Dword(description.nth);
      break;
    default:  // day patterns have no specific part
      break;
  }
}

void WriteDates(LittleEndianWriter& out, const std::vector<DWORD>& dates) {
  out.Dword(static_cast<DWORD>(dates.size()));
  for (const DWORD date : dates) out.Dword(date);
}

// A subject or location of an exception record: the published two lengths (n + 1,
// then n), then n UTF-16 units.
void WriteRecordText(LittleEndianWriter& out, const WideString& text) {
  // Lengths count UTF-16 units, not bytes: "Shop" writes 5, then 4, then 8 bytes of text. The
  // limit in TextFits keeps n + 1 from wrapping to 0.
  out.Word(static_cast<WORD>(text.size() + 1));
  out.Word(static_cast<WORD>(text.size()));
  out.Units(text);
}

void WriteExceptionRecord(LittleEndianWriter& out, const ExceptionDescription& exception) {
  out.Dword(exception.start);
  out.Dword(exception.end);
  out.Dword(exception.originalStart);
  out.Word(OverrideFlags(exception));
  // Fields carry no tag or offset. A reader finds them only from the flags word and this fixed
  // order, so moving one line shifts everything after it.
  if (exception.subject) WriteRecordText(out, *exception.subject);
  if (exception.meetingType) out.Dword(*exception.meetingType);
  if (exception.reminderDelta) out.Long(*exception.reminderDelta);
  if (exception.reminderSet) out.Dword(*exception.reminderSet);
  if (exception.location) WriteRecordText(out, *exception.location);
  if (exception.busyStatus) out.Dword(*exception.busyStatus);
  if (exception.allDay) out.Dword(*exception.allDay);
  if (exception.notes) {
    // Unlike the texts, notes have a single length, a dword that counts bytes.
    out.Dword(static_cast<DWORD>(exception.notes->size()));
    out.Bytes(*exception.notes);
  }
}

// The published extended-exception part of a record: its wide subject and
// location (with the record's times and a second reserved block) when it
// overrides either. The published examples leave that second reserved block out
// of records that override neither.
void WriteExtendedException(LittleEndianWriter& out, const ExceptionDescription& exception, DWORD writerVersion2) {
  // Depends on the same writerVersion2 that the blob's header states, so a reader can tell from
  // there whether each extended part starts with these 8 bytes.
  if (writerVersion2 >= WriterVersion2WithChangeHighlight) {
    out.Dword(sizeof(DWORD));  // ChangeHighlightSize: the value alone
    out.Dword(exception.changeHighlight);
  }
  out.Dword(0);  // ReservedBlockEE1Size
  if (exception.subject || exception.location) {
    out.Dword(exception.start);
    out.Dword(exception.end);
    out.Dword(exception.originalStart);
    if (exception.subject) {
      // The extended part stores one length word, not the two of WriteRecordText: "Shop" is 4,
      // then 8 bytes.
      out.Word(static_cast<WORD>(exception.subject->size()));
      out.Units(*exception.subject);
    }
    if (exception.location) {
      out.Word(static_cast<WORD>(exception.location->size()));
      out.Units(*exception.location);
    }
    out.Dword(0);  // ReservedBlockEE2Size
  }
}

}  // namespace

// Also serves as the list of known pattern types: DescriptionFits tests whether there is a result,
// so a day pattern's 0 is accepted and an empty result refused.
std::optional<DWORD> PatternTypeSpecificSize(WORD patternType) {
  switch (patternType) {
    case PatternTypeDay:
      return 0;
    case PatternTypeWeek:
    case PatternTypeMonth:
    case PatternTypeMonthEnd:
    case PatternTypeHjMonth:
    case PatternTypeHjMonthEnd:
      return 4;
    case PatternTypeMonthNth:
    case PatternTypeHjMonthNth:
      return 8;
    default:
      return std::nullopt;
  }
}

// Returns nothing before any byte is written when the description does not fit. The date lists are
// written in the order given; they are neither sorted nor compared with the exceptions.
std::optional<std::vector<BYTE>> WriteRecurrenceBlob(const RecurrenceDescription& description) {
  if (!DescriptionFits(description)) return std::nullopt;
  LittleEndianWriter out;
  out.Word(description.readerVersion);
  out.Word(description.writerVersion);
  out.Word(description.recurFrequency);
  out.Word(description.patternType);
  out.Word(description.calendarType);
  out.Dword(description.firstDateTime);
  out.Dword(description.period);
  out.Dword(description.slidingFlag);
  WritePatternSpecific(out, description);
  out.Dword(description.endType);
  out.Dword(description.occurrenceCount);
  out.Dword(description.firstDow);
  WriteDates(out, description.deletedDates);
  WriteDates(out, description.modifiedDates);
  out.Dword(description.startDate);
  out.Dword(description.endDate);

  out.Dword(description.readerVersion2);
  out.Dword(description.writerVersion2);
  out.Dword(description.startTimeOffset);
  out.Dword(description.endTimeOffset);
  out.Word(static_cast<WORD>(description.exceptions.size()));
  for (const ExceptionDescription& exception : description.exceptions) WriteExceptionRecord(out, exception);
  out.Dword(0);  // ReservedBlock1Size
  for (const ExceptionDescription& exception : description.exceptions) {
    WriteExtendedException(out, exception, description.writerVersion2);
  }
  out.Dword(0);  // ReservedBlock2Size
  return out.Take();
}

}  // namespace quorix::blobs
