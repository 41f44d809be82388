// The request loop that every search worker runs once its own set-up is done:
// it announces readiness, then serves WM_WORKER_PREPARE, WM_WORKER_FIND and
// WM_WORKER_RESET one at a time until WM_QUIT. A prepare narrows the worker's
// LevelCache; a find brings the cache up to the final text, posts the hits of
// the final level with the display mutex held, and empties the cache. Every
// prepare is answered with WM_WORKER_PREPARED and every find with
// WM_WORKER_FOUND.
#pragma once

#include <optional>

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "platform/locale_format.h"
#include "platform/object_store.h"

// What one request reads is settled at its start: the regional settings its
// dates are formatted with and, for a worker with a record store, one view of
// the object store, so that its thousands of store calls share one
// transaction. A change made by another program meanwhile is seen by the next
// request. The loop below holds one for each prepare and find.
class WorkerRequestView {
 public:
  explicit WorkerRequestView(HANDLE store);

 private:
  quorix::SettledRegionalSettings settings_;
  std::optional<quorix::ObjectStoreSnapshot> snapshot_;
};

// store and storeId are handed to the context's PostHits (0 for the notes).
// Returns when the loop ends (WM_QUIT or a queue error).
void ServeWorkerRequests(WorkerContext& context, MatcherOps& ops, HANDLE store, CEOID storeId);
