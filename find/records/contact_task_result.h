// BuildContactOrTaskResult: fills the description, detail line and date of a
// contact's or task's FindResult from its record, after the search has matched it.
// The worker has already set item, kind and label.
#pragma once

#include "find/records/find_result.h"
#include "find/records/record_match.h"
#include "platform/object_store.h"

// True when a description (file-as name or subject) was found: the result is
// worth showing. False for a missing or empty database, a record that is gone or
// unreadable, or a stop; texts already set may then stay set.
bool BuildContactOrTaskResult(const RecordSearchContext& context, HANDLE database, CEOID databaseId, CEOID recordId,
                              FindResult& result);
