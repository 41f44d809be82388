// The record-side view of a worker's context, as the record matchers and result
// builders take it: the worker's category names and the engine's stop word.
#pragma once

#include "find/engine/search_cancelled.h"
#include "find/engine/worker_context.h"
#include "find/records/record_match.h"

inline RecordSearchContext MakeRecordSearchContext(const WorkerContext& context) {
  RecordSearchContext record;
  record.categories = context.usesCategories && context.slot ? &context.slot->categories : nullptr;
  record.searchCancelled = &SearchCancelled;
  return record;
}
