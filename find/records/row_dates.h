// The dates of a result's detail line in the user's formats: a short date, or
// a short date and a time without seconds two spaces apart. Each is written
// straight into the result's text: a find formats one for nearly every row it
// shows, and a text of its own per part would cost an allocation each.
//
//   SetShortDateAndTime(result.detail, start);   // "01/17/24  09:00"
#pragma once

#include "find/records/compact_text.h"
#include "platform/types.h"

// The short date; empty when the platform cannot format it.
void SetShortDate(CompactText& text, const SYSTEMTIME& date);
// The short date, two spaces and the time without seconds; a part the platform
// cannot format is left empty, the spaces stay.
void SetShortDateAndTime(CompactText& text, const SYSTEMTIME& time);
