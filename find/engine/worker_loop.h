// The request loop that every search worker runs once its own set-up is done:
// it announces readiness, then serves WM_WORKER_PREPARE, WM_WORKER_FIND and
// WM_WORKER_RESET one at a time until WM_QUIT. A prepare narrows the worker's
// LevelCache; a find brings the cache up to the final text, posts the hits of
// the final level with the display mutex held, and empties the cache. Every
// prepare is answered with WM_WORKER_PREPARED and every find with
// WM_WORKER_FOUND.
#pragma once

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "platform/object_store.h"

// store and storeId are handed to the context's PostHits (0 for the notes).
// Returns when the loop ends (WM_QUIT or a queue error).
void ServeWorkerRequests(WorkerContext& context, MatcherOps& ops, HANDLE store, CEOID storeId);
