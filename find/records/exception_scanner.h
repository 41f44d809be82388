// ExceptionScanner: the visitor that walks the changed occurrences (exceptions)
// of one repeating appointment and tests their own subject, location and notes
// against the search text. In detect mode (DetectExceptionMatch) it only answers
// whether any exception matches; in build mode (BuildExceptionResults,
// appointment_results.h) it makes one FindResult per matching exception, dated in
// device local time.
//
//   ExceptionScanner scanner(context, searchText, pattern, patternLength);
//   if (DetectExceptionMatch(scanner)) hit.matchFlags |= MatchException;
//
// Subject and location are tested only when fields are searched, the notes only
// when notes are searched (the process find options), with the same case rule as
// the record matcher. The scanner polls the stop flag at every field and at the
// end of every exception.
#pragma once

#include "find/dates/recurrence_walker.h"
#include "find/dates/zone_shift.h"
#include "find/records/appointment_results.h"
#include "find/records/record_match.h"
#include "find/records/text_match.h"
#include "platform/types.h"
#include "platform/wide_string.h"

class ExceptionScanner : public RecurrenceWalker {
 public:
  // The pattern and the time-zone data belong to the caller and must outlive the
  // scanner. The search text is copied; it is expected case-folded unless match
  // case is on. Detection needs no time-zone data.
  ExceptionScanner(const RecordSearchContext& context, WideStringView searchText, const BYTE* pattern,
                   DWORD patternLength, const BYTE* timeZone = nullptr, DWORD timeZoneLength = 0);
  ~ExceptionScanner() override = default;

  int OnSeriesDates(DWORD startDate, DWORD startOffset, DWORD endDate, DWORD endOffset) override;
  int OnExceptionBegin() override;
  int OnExceptionTimes(DWORD start, DWORD end) override;
  int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override;
  int OnExceptionEnd() override;

 private:
  friend bool DetectExceptionMatch(ExceptionScanner& scanner);
  friend bool BuildExceptionResults(ExceptionScanner& scanner, WideStringView seriesSubject, bool seriesAllDay,
                                    CEOID recordId, const AppointmentLabels& labels, FindResultList& results);

  bool TextFieldMatches(const BYTE* data, DWORD length) const;
  bool NotesMatch(const BYTE* data, DWORD length) const;
  // The answer after a subject, location or notes test: detect mode stops at the
  // first match.
  int AfterTest();
  // The start of the current exception's result in device local time.
  SYSTEMTIME ResultStart();

  const RecordSearchContext& context_;
  WideString searchText_;
  SearchSwitches switches_;
  const BYTE* timeZone_;
  DWORD timeZoneLength_;

  // Build mode.
  bool building_ = false;
  WideStringView seriesSubject_;
  CEOID recordId_ = 0;
  const AppointmentLabels* labels_ = nullptr;
  FindResultList* results_ = nullptr;
  bool seriesAllDay_ = false;
  ZoneShift shift_;

  // The series values the walker delivers.
  DWORD seriesStartDate_ = 0;
  DWORD seriesEndDate_ = 0;
  DWORD seriesStartOffset_ = 0;
  DWORD seriesEndOffset_ = 0;

  // The current exception.
  bool matched_ = false;
  bool ownSubject_ = false;
  WideString exceptionSubject_;
  bool exceptionAllDay_ = false;
  DWORD exceptionStart_ = 0;
  DWORD exceptionEnd_ = 0;

  bool found_ = false;
};

// Detect mode: true when some exception's subject, location or notes contain the
// search text. False when stopped, or when the pattern is missing or malformed.
bool DetectExceptionMatch(ExceptionScanner& scanner);
