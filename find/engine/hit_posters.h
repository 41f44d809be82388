// Turning a find's final level into rows of the results list: the hit posters
// (PostHitsProc) and the result builder of contacts and tasks (BuildResultProc).
// A poster walks the hits in order, stops before the next hit once
// SearchCancelled is set, and posts each result it gets in WM_FIND_RESULT; the
// dialog owns a result from then on.
#pragma once

#include <memory>

#include "find/engine/dialog_sink.h"
#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "find/records/find_result.h"

// Hands one result to the dialog. A result that cannot be posted is freed here.
void PostFindResult(const DialogSink& dialog, std::unique_ptr<FindResult> result);

// The record poster (contacts, tasks): one result per hit from the context's
// BuildResult; a hit whose builder gives nothing yields no row.
void PostRecordHits(const SearchLevel& level, WorkerContext& context, HANDLE store, CEOID storeId);

// BuildResult of contacts and tasks: item = the record id, kind Contact or Task
// after the worker, label = the worker's kind label; description, detail and date
// from the record. Null when the record gives no description, or for a worker
// that is neither the contacts nor the tasks worker.
std::unique_ptr<FindResult> BuildResult(const WorkerContext& context, HANDLE store, CEOID storeId, CEOID recordId);
