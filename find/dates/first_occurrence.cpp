// The first occurrence of an appointment, from its start, recurring and all-day
// values, its recurrence pattern and its own time zone.
#include "find/dates/first_occurrence.h"

#include <optional>

#include "find/dates/calendar.h"
#include "find/dates/device_time_zone.h"
#include "find/dates/fill_zone_shift.h"
#include "find/dates/minute_time.h"
#include "find/dates/recurrence_walker.h"
#include "find/dates/zone_shift.h"
#include "find/records/local_memory.h"
#include "find/records/property_ids.h"
#include "find/records/record_reader.h"
#include "find/records/record_store.h"
#include "platform/file_time.h"
#include "platform/time_zone.h"

namespace {

// The values of the appointment that decide its first occurrence. The two blobs
// are private local-heap copies, released with the object.
struct AppointmentTiming {
  FILETIME start{};
  LONG recurring = 0;
  LONG allDay = 0;
  DWORD patternLength = 0;
  LocalPtr<BYTE> pattern;
  DWORD timeZoneLength = 0;
  LocalPtr<BYTE> timeZone;
};

// The database handle is local to this call, so the result holds copies only. Nothing comes back
// when the database does not open or the read reports failure.
std::optional<AppointmentTiming> ReadTiming(CEOID recordId) {
  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Appointments, 0, false, &databaseId);
  if (!database.IsOpen()) return std::nullopt;

  AppointmentTiming timing;
  CEBLOB pattern{0, nullptr};
  CEBLOB timeZone{0, nullptr};
  // The reader fills the fields of timing directly, while the blobs arrive in two plain locals
  // whose buffers timing takes over after the read.
  const PropertyRequest requests[] = {
      PropertyRequest::FileTime(PropertyId::AppointmentStart, timing.start),
      PropertyRequest::Integer(PropertyId::Recurring, timing.recurring),
      PropertyRequest::Integer(PropertyId::AllDayEvent, timing.allDay),
      PropertyRequest::Blob(PropertyId::Recurrence, pattern, false),
      PropertyRequest::Blob(PropertyId::AppointmentTimeZone, timeZone, false),
  };
  RecordReader reader(database.get());
  const bool read = reader.ReadProperties(recordId, requests) != FALSE;
  // A failed read may still have made copies of the blobs it reached.
  timing.pattern.reset(pattern.lpb);
  timing.timeZone.reset(timeZone.lpb);
  // This test has to follow both resets: returning before them would leak the buffers a partly
  // failed read had already allocated.
  if (!read) return std::nullopt;
  // A missing blob gets length 0, so pointer and length always agree for the code that parses
  // them.
  timing.patternLength = timing.pattern ? pattern.dwCount : 0;
  timing.timeZoneLength = timing.timeZone ? timeZone.dwCount : 0;
  return timing;
}

// The values the record reader filled, with the blobs it copied.
OccurrenceValues ValuesOf(const AppointmentTiming& timing) {
  OccurrenceValues values;
  values.start = timing.start;
  values.recurring = timing.recurring;
  values.allDay = timing.allDay;
  values.pattern = timing.pattern.get();
  values.patternLength = timing.patternLength;
  values.timeZone = timing.timeZone.get();
  values.timeZoneLength = timing.timeZoneLength;
  return values;
}

std::optional<SYSTEMTIME> SeriesFirstOccurrence(const OccurrenceValues& timing) {
  const std::optional<SeriesDates> series = ReadSeriesDates(timing.pattern, timing.patternLength);
  if (!series) return std::nullopt;
  SYSTEMTIME first{};
  if (timing.allDay != 0) {
    // An all-day series stands for calendar days: no zone shift applies.
    if (!MinutesToSystemTime(series->startDate, first) ||
        !AddMinutes(first, static_cast<LONG>(series->startOffset))) {
      return std::nullopt;
    }
    return first;
  }
  ZoneShift shift;
  if (!FillZoneShift(shift, timing.timeZone, timing.timeZoneLength)) return std::nullopt;
  const DWORD start = series->startDate + series->startOffset;
  if (!MinutesToSystemTime(start + static_cast<DWORD>(ShiftAt(shift, start)), first)) return std::nullopt;
  return first;
}

std::optional<SYSTEMTIME> SingleOccurrence(const OccurrenceValues& timing) {
  SYSTEMTIME first{};
  if (timing.allDay != 0) {
    DeviceTimeZone zone;
    zone.Load();
    if (!VariantTimeToSystemTime(AllDayDate(zone, timing.start), &first)) return std::nullopt;
    return first;
  }
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&timing.start, &local) || !FileTimeToSystemTime(&local, &first)) return std::nullopt;
  return first;
}

SYSTEMTIME NoDateTime() {
  SYSTEMTIME noDate{};
  SetNoDate(noDate);
  return noDate;
}

}  // namespace

SYSTEMTIME FirstOccurrenceOf(const OccurrenceValues& values) {
  const std::optional<SYSTEMTIME> first =
      values.recurring != 0 ? SeriesFirstOccurrence(values) : SingleOccurrence(values);
  return first ? *first : NoDateTime();
}

SYSTEMTIME FirstOccurrence(CEOID recordId) {
  const std::optional<AppointmentTiming> timing = ReadTiming(recordId);
  return timing ? FirstOccurrenceOf(ValuesOf(*timing)) : NoDateTime();
}
