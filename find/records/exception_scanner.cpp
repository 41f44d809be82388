// The exception scanner: tests the changed occurrences of a repeating appointment
// and, in build mode, turns each matching one into a result.
#include "find/records/exception_scanner.h"

#include <cstring>
#include <new>

#include "find/dates/minute_time.h"
#include "find/records/ink_match.h"

// The search switches are read once here, so every field of a walk is tested under the same
// options.
ExceptionScanner::ExceptionScanner(const RecordSearchContext& context, WideStringView searchText,
                                   const BYTE* pattern, DWORD patternLength, const BYTE* timeZone,
                                   DWORD timeZoneLength)
    : RecurrenceWalker(pattern, patternLength),
      context_(context),
      searchText_(searchText),
      switches_(CurrentSearchSwitches()),
      timeZone_(timeZone),
      timeZoneLength_(timeZoneLength) {}

bool ExceptionScanner::TextFieldMatches(const BYTE* data, DWORD length) const {
  if (!switches_.fields) return false;
  // The text lies in the pattern at any byte offset: copy it out unit by unit.
  WideString text(length / sizeof(WCHAR), u'\0');
  // The division drops an odd last byte: 7 bytes give 3 units.
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(WCHAR));
  return TextContains(text, searchText_);
}

bool ExceptionScanner::NotesMatch(const BYTE* data, DWORD length) const {
  return switches_.notes && MatchInkText(data, length, searchText_);
}

// Build mode goes on after a match, because the result is made in OnExceptionEnd and may still
// need a later all-day field.
int ExceptionScanner::AfterTest() {
  if (building_ || !matched_) return VisitContinue;
  found_ = true;
  return VisitStop;
}

int ExceptionScanner::OnSeriesDates(DWORD startDate, DWORD startOffset, DWORD endDate, DWORD endOffset) {
  seriesStartDate_ = startDate;
  seriesStartOffset_ = startOffset;
  seriesEndDate_ = endDate;
  seriesEndOffset_ = endOffset;
  return VisitContinue;
}

// Everything kept per exception is reset here, so a match, subject or time cannot leak into the
// next one.
int ExceptionScanner::OnExceptionBegin() {
  matched_ = false;
  ownSubject_ = false;
  exceptionSubject_.clear();
  exceptionStart_ = 0;
  exceptionEnd_ = 0;
  // An exception without an all-day field keeps the series' kind, not the one
  // the exception before it had.
  exceptionAllDay_ = seriesAllDay_;
  return VisitContinue;
}

// Only ResultStart needs the start, so detect mode skips it. A start left at 0 counts there as not
// given.
int ExceptionScanner::OnExceptionTimes(DWORD start, DWORD end) {
  if (building_) {
    exceptionStart_ = start;
    exceptionEnd_ = end;
  }
  return VisitContinue;
}

int ExceptionScanner::OnExceptionField(const BYTE* data, DWORD length, DWORD type) {
  // In detect mode found_ is still false here, so a cancelled walk cannot pass for a match.
  if (context_.Cancelled()) return VisitStop;
  switch (type) {
    case ExceptionFieldSubject:
      matched_ = TextFieldMatches(data, length);
      // The subject is kept only when it matched itself; after a match in location or notes the
      // result shows the series subject.
      if (building_ && matched_) {
        ownSubject_ = true;
        exceptionSubject_.assign(length / sizeof(WCHAR), u'\0');
        if (!exceptionSubject_.empty()) std::memcpy(exceptionSubject_.data(), data, exceptionSubject_.size() * sizeof(WCHAR));
      }
      return AfterTest();
    case ExceptionFieldLocation:
      // Once something has matched, this test is skipped, so a miss here cannot undo the match.
      if (!matched_) matched_ = TextFieldMatches(data, length);
      return AfterTest();
    case ExceptionFieldAllDay:
      if (building_ && length >= 4) {
        // The value is put together lowest byte first, which works at any alignment: 01 00 00 00
        // gives 1. Any other value means timed, and a field under 4 bytes leaves the series' kind
        // in place.
        const DWORD value = DWORD{data[0]} | DWORD{data[1]} << 8 | DWORD{data[2]} << 16 | DWORD{data[3]} << 24;
        exceptionAllDay_ = value == 1;
      }
      return VisitContinue;
    case ExceptionFieldNotes:
      if (!matched_) matched_ = NotesMatch(data, length);
      return AfterTest();
    default:
      return VisitContinue;
  }
}

SYSTEMTIME ExceptionScanner::ResultStart() {
  // Timed starts are in the appointment's own zone and move into the device's;
  // an all-day exception stands for a calendar day and is taken as stored.
  const auto shifted = [this](DWORD minutes) { return minutes + static_cast<DWORD>(ShiftAt(shift_, minutes)); };
  const DWORD seriesStart = seriesStartDate_ + seriesStartOffset_;
  SYSTEMTIME start{};
  if (exceptionAllDay_) {
    // An all-day exception of an all-day series without a start of its own falls back on the
    // series' date plus offset, unshifted.
    if (seriesAllDay_ && exceptionStart_ == 0) {
      MinutesToSystemTime(seriesStartDate_, start);
      AddMinutes(start, static_cast<LONG>(seriesStartOffset_));
    } else {
      MinutesToSystemTime(exceptionStart_, start);
    }
  } else if (!seriesAllDay_ && exceptionStart_ == 0) {
    // A timed exception without its own start takes the series start, for example date minute
    // 14400 plus offset 540 = 14940, and then the shift.
    MinutesToSystemTime(shifted(seriesStart), start);
  } else {
    MinutesToSystemTime(shifted(exceptionStart_), start);
  }
  return start;
}

// The result is built at the end, when the exception's times and fields have been delivered.
// labels_ and results_ are used unchecked, so both must be set before building_ is turned on.
int ExceptionScanner::OnExceptionEnd() {
  if (context_.Cancelled()) return VisitStop;
  if (!building_ || !matched_) return VisitContinue;
  found_ = true;
  std::unique_ptr<FindResult> result(new (std::nothrow) FindResult);
  if (!result) {
    // Clearing found_ makes a memory failure count as nothing found, even if earlier exceptions
    // already gave results.
    found_ = false;
    return VisitStop;
  }
  result->description = ownSubject_ ? exceptionSubject_ : WideString(seriesSubject_);
  FillAppointmentResult(*result, recordId_, ResultStart(), exceptionAllDay_, *labels_);
  results_->push_back(std::move(result));
  return VisitContinue;
}

bool DetectExceptionMatch(ExceptionScanner& scanner) {
  if (scanner.context_.Cancelled()) return false;
  // Both flags are reset because the scanner keeps them between walks; with building_ still on,
  // AfterTest would never report a match.
  scanner.building_ = false;
  scanner.found_ = false;
  if (scanner.Walk() != WalkCompleted) return false;
  return scanner.found_;
}
