// The results of an appointment hit: the appointment itself, dated by its first
// occurrence or its start, and the matching exceptions of a series.
#include "find/records/appointment_results.h"

#include <new>

#include "find/dates/calendar.h"
#include "find/dates/device_time_zone.h"
#include "find/dates/fill_zone_shift.h"
#include "find/dates/first_occurrence.h"
#include "find/records/exception_scanner.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/records/row_dates.h"
#include "platform/file_time.h"

namespace {

// Removes the results from index `keep` on.
void TruncateResults(FindResultList& results, std::size_t keep) {
  if (results.size() > keep) results.resize(keep);
}

// What the builder takes from the record: views of the texts and blobs in the
// thread's record buffer, which stays as it is until the thread's next hit. A
// find builds thousands of rows, and copying the subject and both blobs of
// every series cost three allocations a row.
struct AppointmentValues {
  bool hasSubject = false;
  WideStringView subject;
  const BYTE* timeZone = nullptr;
  DWORD timeZoneLength = 0;
  const BYTE* pattern = nullptr;
  DWORD patternLength = 0;
  FILETIME start{};
  bool allDay = false;
  LONG allDayValue = 0;  // as stored: the first occurrence counts any value but 0 as all-day
  LONG recurring = 0;
};

// An empty blob counts as none.
void HoldBlob(const CEBLOB& blob, const BYTE*& data, DWORD& length) {
  if (blob.dwCount == 0 || !blob.lpb) return;
  data = blob.lpb;
  length = blob.dwCount;
}

// Takes the values in stored order; false when stopped.
bool TakeValues(const RecordSearchContext& context, const CurrentRecord& record, AppointmentValues& values) {
  for (const CEPROPVAL& value : record.Values()) {
    if (context.Cancelled()) return false;
    if (IsPropertyNotFound(value)) continue;
    switch (value.propid) {
      case PropertyId::Subject:
        values.subject = WideView(value.val.lpwstr);
        values.hasSubject = true;
        break;
      case PropertyId::AppointmentTimeZone:
        HoldBlob(value.val.blob, values.timeZone, values.timeZoneLength);
        break;
      case PropertyId::Recurrence:
        HoldBlob(value.val.blob, values.pattern, values.patternLength);
        break;
      case PropertyId::AppointmentStart:
        values.start = value.val.filetime;
        break;
      case PropertyId::AllDayEvent:
        values.allDayValue = value.val.lVal;
        values.allDay = value.val.lVal == 1;
        break;
      case PropertyId::Recurring:
        values.recurring = value.val.iVal;
        break;
      default:
        break;
    }
  }
  return true;
}

// The date of the appointment's own result, as a variant time.
DATE AppointmentDate(const AppointmentValues& values) {
  if (values.recurring != 0) {
    // The record was read just now: its first occurrence is worked out from the
    // values in hand rather than from a second read on a handle of its own.
    OccurrenceValues occurrence;
    occurrence.start = values.start;
    occurrence.recurring = values.recurring;
    occurrence.allDay = values.allDayValue;
    occurrence.pattern = values.pattern;
    occurrence.patternLength = values.patternLength;
    occurrence.timeZone = values.timeZone;
    occurrence.timeZoneLength = values.timeZoneLength;
    const SYSTEMTIME first = FirstOccurrenceOf(occurrence);
    DATE date = NoDateVariantTime;
    return SystemTimeToVariantTime(&first, &date) ? date : NoDateVariantTime;
  }
  // Only a single appointment's start is shifted by the zone here: loading it
  // reads the registry, which a series' date does not need.
  DeviceTimeZone zone;
  zone.Load();
  return values.allDay ? AllDayDate(zone, values.start) : UtcToLocalDate(zone, values.start);
}

std::unique_ptr<FindResult> SeriesResult(const AppointmentValues& values, CEOID recordId,
                                         const AppointmentLabels& labels) {
  std::unique_ptr<FindResult> result(new (std::nothrow) FindResult);
  if (!result) return nullptr;
  SYSTEMTIME start{};
  if (!VariantTimeToSystemTime(AppointmentDate(values), &start)) SetNoDate(start);
  result->description = values.subject;
  FillAppointmentResult(*result, recordId, start, values.allDay, labels);
  return result;
}

}  // namespace

void FillAppointmentResult(FindResult& result, CEOID recordId, const SYSTEMTIME& start, bool allDay,
                           const AppointmentLabels& labels) {
  result.item = recordId;
  DATE date = 0;
  if (SystemTimeToVariantTime(&start, &date)) result.date = date;
  if (allDay) {
    result.kind = ItemKind::AllDayAppointment;
    result.label = labels.allDay;
    SetShortDate(result.detail, start);
  } else {
    result.kind = ItemKind::Appointment;
    result.label = labels.timed;
    SetShortDateAndTime(result.detail, start);
  }
}

bool BuildExceptionResults(ExceptionScanner& scanner, WideStringView seriesSubject, bool seriesAllDay,
                           CEOID recordId, const AppointmentLabels& labels, FindResultList& results) {
  const std::size_t before = results.size();
  scanner.building_ = true;
  scanner.found_ = false;
  scanner.seriesSubject_ = seriesSubject;
  scanner.recordId_ = recordId;
  scanner.labels_ = &labels;
  scanner.results_ = &results;
  scanner.seriesAllDay_ = seriesAllDay;
  scanner.exceptionAllDay_ = seriesAllDay;
  if (!FillZoneShift(scanner.shift_, scanner.timeZone_, scanner.timeZoneLength_) || scanner.context_.Cancelled())
    return false;
  // A visitor's stop also ends the walk with WalkCompleted: a stopped search shows
  // none of the exceptions found before the stop.
  if (scanner.Walk() != WalkCompleted || scanner.context_.Cancelled()) scanner.found_ = false;
  // A walk cut short (stop, malformed pattern, no memory) shows none of its
  // exceptions; a result made before for the series itself is not this walk's.
  if (!scanner.found_) TruncateResults(results, before);
  return scanner.found_;
}

bool BuildAppointmentResults(const RecordSearchContext& context, const AppointmentLabels& labels,
                             WideStringView searchText, HANDLE database, CEOID databaseId, CEOID recordId,
                             DWORD matchFlags, FindResultList& results) {
  const std::size_t before = results.size();
  if (IsMissingDatabase(database) || RecordCount(databaseId) == 0 || !SeekRecord(database, recordId)) return false;
  // Every hit reads one record: the thread reads them all into one buffer,
  // which the values below point into until this call returns.
  thread_local CurrentRecord record;
  if (!ReadCurrentRecordInto(database, record)) return false;
  AppointmentValues values;
  if (!TakeValues(context, record, values)) return false;
  if (context.Cancelled()) return false;

  bool seriesShown = false;
  if ((matchFlags & (MatchText | MatchCategories | MatchNotes)) != 0) {
    if (std::unique_ptr<FindResult> series = SeriesResult(values, recordId, labels)) {
      results.push_back(std::move(series));
      seriesShown = values.hasSubject;
    }
  }
  if (context.Cancelled()) {
    TruncateResults(results, before);
    return false;
  }

  bool show = values.hasSubject;
  if ((matchFlags & MatchException) != 0 && values.recurring != 0 && values.pattern) {
    ExceptionScanner scanner(context, searchText, values.pattern, values.patternLength, values.timeZone,
                             values.timeZoneLength);
    // The series keeps its own result when it matched by itself, even if no
    // exception result could be built (a stop excepted).
    show = BuildExceptionResults(scanner, values.subject, values.allDay, recordId, labels, results) ||
           (seriesShown && !context.Cancelled());
  }
  if (context.Cancelled()) show = false;
  if (!show) TruncateResults(results, before);
  return show;
}
