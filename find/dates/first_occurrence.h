// The start of an appointment's first occurrence in device local time, used to
// date the result of an appointment: for a series, the first day of its pattern
// at its start time, moved from the appointment's own zone into the device's;
// for a single appointment, its stored start.
#pragma once

#include "platform/types.h"

// The values of an appointment that decide its first occurrence, as its record
// stores them. The two blobs belong to the caller and are only read.
struct OccurrenceValues {
  FILETIME start{};
  LONG recurring = 0;  // the recurring value, sign-extended
  LONG allDay = 0;     // the stored all-day value; any value but 0 is all-day here
  const BYTE* pattern = nullptr;
  DWORD patternLength = 0;
  const BYTE* timeZone = nullptr;
  DWORD timeZoneLength = 0;
};

// The first occurrence worked out from values already read: a caller that has
// just read the record (the appointment result builder) need not open the
// database and read it again. The no-date value (4501-01-01 00:00) when the
// pattern is unreadable, or a timed series has no usable time-zone data or the
// device's zone is unavailable.
SYSTEMTIME FirstOccurrenceOf(const OccurrenceValues& values);

// Reads the appointment record from the appointments database on a handle of its
// own. The no-date value (4501-01-01 00:00) when anything fails: the database or
// the record cannot be read, the pattern is unreadable, or a timed series has no
// usable time-zone data or the device's zone is unavailable.
SYSTEMTIME FirstOccurrence(CEOID recordId);
