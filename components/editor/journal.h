// The journal the editor keeps of the items it opened: one line per entry,
// appended to the journal file that the journal options name (a device path):
// the UTC time, the entry type and the record's object id, separated by tabs.
//
//   2026-12-16 14:20:05	3	40213
#pragma once

#include "platform/types.h"

// Appends the line; a missing record, an empty path or a file that cannot be
// written leaves the journal as it was. False then.
bool AppendJournalEntry(const BYTE* journalOptions, CEOID record, int entryType);
