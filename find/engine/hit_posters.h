// Turning a find's final level into rows of the results list: the record hit
// poster (a PostHitsProc) and the result builder of contacts and tasks
// (BuildResultProc). A poster walks the hits in order, stops before the next hit
// once its outlet is no longer open (the search was stopped), and hands each
// result it gets to the outlet, which posts it in WM_FIND_RESULT.
#pragma once

#include <memory>

#include "find/engine/level_cache.h"
#include "find/engine/result_outlet.h"
#include "find/engine/worker_context.h"
#include "find/records/find_result.h"

// The record poster (contacts, tasks): one result per hit from the context's
// BuildResult; a hit whose builder gives nothing yields no row.
void PostRecordHits(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                    CEOID storeId);

// BuildResult of contacts and tasks: item = the record id, kind Contact or Task
// after the worker, label = the worker's kind label; description, detail and date
// from the record. Null when the record gives no description, or for a worker
// that is neither the contacts nor the tasks worker.
std::unique_ptr<FindResult> BuildResult(const WorkerContext& context, HANDLE store, CEOID storeId, CEOID recordId);
