// The results an appointment hit stands for once a search is complete: one for the
// appointment itself when it matched in its own properties, and one per changed
// occurrence (exception) of a repeating appointment whose own texts matched.
// The appointments worker's poster calls BuildAppointmentResults for every hit and
// posts the list it fills.
//
//   FindResultList results;
//   if (BuildAppointmentResults(context, labels, text, store, storeId, hit.recordId, hit.matchFlags, results))
//     for (auto& result : results) Post(std::move(result));
#pragma once

#include <memory>
#include <vector>

#include "find/records/find_result.h"
#include "find/records/record_match.h"
#include "platform/types.h"
#include "platform/wide_string.h"

class ExceptionScanner;

// String ids of the two labels in the resource library.
inline constexpr UINT TimedAppointmentLabelId = 63656;
inline constexpr UINT AllDayAppointmentLabelId = 63661;

// The label texts, loaded once by the caller from the resource library; every
// result made with them shares them.
struct AppointmentLabels {
  CompactText timed;   // text 63656
  CompactText allDay;  // text 63661
};

// The results of one hit, in the order they are to be shown.
using FindResultList = std::vector<std::unique_ptr<FindResult>>;

// Fills item, kind, label, date and detail of an appointment result starting at
// start (device local time): kind AllDayAppointment with the short date alone,
// or Appointment with the short date, two spaces and the time without seconds,
// both in the user's formats.
void FillAppointmentResult(FindResult& result, CEOID recordId, const SYSTEMTIME& start, bool allDay,
                           const AppointmentLabels& labels);

// Build mode of the scanner: appends one result per matching exception of the
// series (description: the exception's own matching subject, else the series
// subject). True when at least one was made. False when none matched, the
// pattern is missing or malformed, the time-zone data is missing or shorter than
// 44 bytes, the device's zone is unavailable, memory ran short or the search was
// stopped; then every result this call appended has been removed again.
bool BuildExceptionResults(ExceptionScanner& scanner, WideStringView seriesSubject, bool seriesAllDay,
                           CEOID recordId, const AppointmentLabels& labels, FindResultList& results);

// Re-reads the record and fills results for a hit with the given MatchFlags.
// True when the results now in the list are to be posted; false when nothing is
// to be shown, and the list is then empty: the database is missing or empty, the
// record is gone or unreadable, the search was stopped, the appointment has no
// subject (and no exception result was made), or only exceptions were to be
// shown and none of them was built.
bool BuildAppointmentResults(const RecordSearchContext& context, const AppointmentLabels& labels,
                             WideStringView searchText, HANDLE database, CEOID databaseId, CEOID recordId,
                             DWORD matchFlags, FindResultList& results);
