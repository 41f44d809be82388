// Writing an appointment's recurrence pattern blob (property 0x40150041) from a
// plain description, for the device tool and for tests.
//
// The blob is the published appointment recurrence pattern: the recurrence
// pattern with its deleted and modified dates, the series' time offsets, the
// exception records, then the reserved blocks and one extended-exception part per
// record (the second reserved block of an extended part only where the record
// overrides subject or location, as in the published examples). Only the
// exception records differ from the published layout: they are the device's own
// variant, whose subject and location are UTF-16 text (after the same two 16-bit
// lengths, n + 1 and n), whose attachment flag (0x0040) carries no field, and
// whose flag 0x0100 carries the notes as a 32-bit byte count followed by the bytes.
//
//   RecurrenceDescription weekly;
//   weekly.recurFrequency = RecurFrequencyWeekly;
//   weekly.patternType = PatternTypeWeek;
//   weekly.period = 1;
//   weekly.dayMask = 0x02;  // Mondays
//   weekly.startDate = ...; weekly.endDate = ...;
//   weekly.startTimeOffset = 600; weekly.endTimeOffset = 630;
//   std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(weekly);
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::blobs {

// RecurFrequency values.
inline constexpr WORD RecurFrequencyDaily = 0x200A;
inline constexpr WORD RecurFrequencyWeekly = 0x200B;
inline constexpr WORD RecurFrequencyMonthly = 0x200C;
inline constexpr WORD RecurFrequencyYearly = 0x200D;

// PatternType values.
inline constexpr WORD PatternTypeDay = 0x0000;
inline constexpr WORD PatternTypeWeek = 0x0001;
inline constexpr WORD PatternTypeMonth = 0x0002;
inline constexpr WORD PatternTypeMonthNth = 0x0003;
inline constexpr WORD PatternTypeMonthEnd = 0x0004;
inline constexpr WORD PatternTypeHjMonth = 0x000A;
inline constexpr WORD PatternTypeHjMonthNth = 0x000B;
inline constexpr WORD PatternTypeHjMonthEnd = 0x000C;

// EndType values.
inline constexpr DWORD EndTypeAfterDate = 0x00002021;
inline constexpr DWORD EndTypeAfterOccurrences = 0x00002022;
inline constexpr DWORD EndTypeNever = 0x00002023;

// Override flags of an exception record.
inline constexpr WORD OverrideSubject = 0x0001;
inline constexpr WORD OverrideMeetingType = 0x0002;
inline constexpr WORD OverrideReminderDelta = 0x0004;
inline constexpr WORD OverrideReminderSet = 0x0008;
inline constexpr WORD OverrideLocation = 0x0010;
inline constexpr WORD OverrideBusyStatus = 0x0020;
inline constexpr WORD OverrideAttachment = 0x0040;  // no field in the device's records
inline constexpr WORD OverrideAllDay = 0x0080;
inline constexpr WORD OverrideNotes = 0x0100;
// The flags whose field WriteRecurrenceBlob writes from the description's values.
inline constexpr WORD OverridesWithField = OverrideSubject | OverrideMeetingType | OverrideReminderDelta |
                                           OverrideReminderSet | OverrideLocation | OverrideBusyStatus |
                                           OverrideAllDay | OverrideNotes;

// The published writer version from which each extended-exception part starts
// with a change highlight.
inline constexpr DWORD WriterVersion2WithChangeHighlight = 0x00003009;

// One changed occurrence. Each value that is set becomes a field of the record
// and sets its override flag.
struct ExceptionDescription {
  DWORD start = 0;  // minute values in the appointment's own zone
  DWORD end = 0;
  DWORD originalStart = 0;  // the occurrence's start before it was changed
  std::optional<WideString> subject;
  std::optional<DWORD> meetingType;
  std::optional<LONG> reminderDelta;  // minutes before the start
  std::optional<DWORD> reminderSet;
  std::optional<WideString> location;
  std::optional<DWORD> busyStatus;
  std::optional<DWORD> allDay;  // 1 for an all-day occurrence
  std::optional<std::vector<BYTE>> notes;
  // Further override flags that carry no field (0x0040 attachment, 0x0200 changed
  // body, ...). A flag of OverridesWithField here makes the description invalid.
  WORD otherFlags = 0;
  // The extended-exception part's change highlight (written from writer version
  // 0x3009 on).
  DWORD changeHighlight = 0;
};

struct RecurrenceDescription {
  WORD readerVersion = 0x3004;
  WORD writerVersion = 0x3004;
  WORD recurFrequency = RecurFrequencyDaily;
  WORD patternType = PatternTypeDay;
  WORD calendarType = 0;  // 0: the default (Gregorian) calendar
  DWORD firstDateTime = 0;
  DWORD period = 1440;  // minutes for daily patterns, weeks or months otherwise
  DWORD slidingFlag = 0;
  // The pattern-specific part: the day mask for week and month-nth patterns (bit 0
  // Sunday), the day of the month for month patterns, the week (1 to 5, 5 the
  // last) for month-nth patterns. Only the values the pattern type uses are written.
  DWORD dayMask = 0;
  DWORD dayOfMonth = 0;
  DWORD nth = 0;
  DWORD endType = EndTypeNever;
  DWORD occurrenceCount = 10;
  DWORD firstDow = 0;
  std::vector<DWORD> deletedDates;   // midnights (minute values) of deleted or modified occurrences
  std::vector<DWORD> modifiedDates;  // midnights of the modified occurrences' new days
  DWORD startDate = 0;               // midnight that begins the first occurrence's day
  DWORD endDate = 0;                 // midnight that begins the last occurrence's day
  DWORD readerVersion2 = 0x00003006;
  DWORD writerVersion2 = WriterVersion2WithChangeHighlight;
  DWORD startTimeOffset = 0;  // minutes from that midnight to an occurrence's start
  DWORD endTimeOffset = 0;    // and to its end
  std::vector<ExceptionDescription> exceptions;
};

// The size of the pattern-specific part for a published pattern type; nothing for
// a type the published format does not define.
std::optional<DWORD> PatternTypeSpecificSize(WORD patternType);

// The blob, or nothing when the description cannot be written: a pattern type the
// published format does not define, more than 65,535 exceptions, a subject or
// location longer than 65,534 units, notes of more than 4 GiB, or otherFlags
// naming a flag that carries a field.
std::optional<std::vector<BYTE>> WriteRecurrenceBlob(const RecurrenceDescription& description);

}  // namespace quorix::blobs
