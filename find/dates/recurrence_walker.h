// Reading an appointment's recurrence pattern: the published appointment
// recurrence layout, followed by exception records in the device's own variant
// (texts in UTF-16, a notes field of its own). The pattern comes from a record and
// is not trusted: every read is checked against its length first.
//
// A RecurrenceWalker hands the series dates and then each exception record, field
// by field, to the visitor operations a derived class overrides:
//
//   class SubjectCollector : public RecurrenceWalker {
//    public:
//     using RecurrenceWalker::RecurrenceWalker;
//     int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override {
//       if (type == ExceptionFieldSubject) subjects.emplace_back(...);
//       return VisitContinue;
//     }
//   };
//   SubjectCollector collector(blob.lpb, blob.dwCount);
//   if (collector.Walk() == WalkCompleted) ...
#pragma once

#include <optional>

#include "platform/types.h"

// Answers of the visitor operations.
inline constexpr int VisitContinue = 0;
inline constexpr int VisitSkip = 1;  // what is skipped depends on the operation
inline constexpr int VisitStop = 2;

// Answers of Walk.
inline constexpr int WalkCompleted = 0;  // ran to its end, or a visitor answer ended it
inline constexpr int WalkNoPattern = 1;  // no pattern, or one of length 0
inline constexpr int WalkMalformed = 2;  // a field it needed lies beyond the end

// The type an exception field is delivered with: its override flag. A meeting
// type (flag 0x0002) is passed over and never delivered.
inline constexpr DWORD ExceptionFieldSubject = 0x0001;        // UTF-16 text, length in bytes
inline constexpr DWORD ExceptionFieldReminderDelta = 0x0004;  // 4 bytes
inline constexpr DWORD ExceptionFieldReminderSet = 0x0008;    // 4 bytes
inline constexpr DWORD ExceptionFieldLocation = 0x0010;       // UTF-16 text, length in bytes
inline constexpr DWORD ExceptionFieldBusyStatus = 0x0020;     // 4 bytes
inline constexpr DWORD ExceptionFieldAllDay = 0x0080;         // 4 bytes
inline constexpr DWORD ExceptionFieldNotes = 0x0100;          // the notes bytes

// The four series values of a pattern: the midnights (minute values) that begin
// the first and the last occurrence's day, and the minutes from midnight to the
// start and to the end of an occurrence.
struct SeriesDates {
  DWORD startDate = 0;
  DWORD endDate = 0;
  DWORD startOffset = 0;
  DWORD endOffset = 0;
};

class RecurrenceWalker {
 public:
  // The pattern bytes are not owned: the owner keeps them alive while Walk runs.
  RecurrenceWalker(const BYTE* pattern, DWORD length) : pattern_(pattern), length_(length) {}
  virtual ~RecurrenceWalker() = default;
  RecurrenceWalker(const RecurrenceWalker&) = delete;
  RecurrenceWalker& operator=(const RecurrenceWalker&) = delete;

  // The visitor operations, called in this order; the base versions answer
  // VisitContinue.
  //
  // The four series values. Any other answer ends the walk.
  virtual int OnSeriesDates(DWORD startDate, DWORD startOffset, DWORD endDate, DWORD endOffset);
  // A new exception record: VisitSkip keeps its times and fields from the visitor
  // (OnExceptionEnd still comes); VisitStop ends the walk.
  virtual int OnExceptionBegin();
  // The record's start and end, minute values in the appointment's own zone:
  // VisitSkip passes over the rest of the record with no further call, not even
  // OnExceptionEnd; VisitStop ends the walk.
  virtual int OnExceptionTimes(DWORD start, DWORD end);
  // One overridden field; data points into the pattern. VisitSkip passes over the
  // record's remaining fields; VisitStop ends the walk.
  virtual int OnExceptionField(const BYTE* data, DWORD length, DWORD type);
  // The record is done: VisitSkip or VisitStop ends the walk.
  virtual int OnExceptionEnd();

  // Reads the pattern and calls the visitor operations. WalkNoPattern, or
  // WalkMalformed as soon as a field runs past the end (calls already made
  // stand), else WalkCompleted. A pattern type other than day, week, month and
  // month-nth of the default calendar is not interpreted: WalkCompleted without
  // any call.
  int Walk();

  const BYTE* pattern() const { return pattern_; }
  DWORD length() const { return length_; }

 private:
  const BYTE* pattern_;
  DWORD length_;
};

// The series values of a pattern, located as Walk locates them; nothing when the
// pattern type is not interpreted or a needed field lies beyond the end.
std::optional<SeriesDates> ReadSeriesDates(const BYTE* pattern, DWORD length);
