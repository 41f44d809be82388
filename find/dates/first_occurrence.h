// The start of an appointment's first occurrence in device local time, used to
// date the result of an appointment: for a series, the first day of its pattern
// at its start time, moved from the appointment's own zone into the device's;
// for a single appointment, its stored start.
#pragma once

#include "platform/types.h"

// Reads the appointment record from the appointments database on a handle of its
// own. The no-date value (4501-01-01 00:00) when anything fails: the database or
// the record cannot be read, the pattern is unreadable, or a timed series has no
// usable time-zone data or the device's zone is unavailable.
SYSTEMTIME FirstOccurrence(CEOID recordId);
