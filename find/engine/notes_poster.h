// The note poster: the notes worker's PostHitsProc, which turns each hit of a
// find's final level into a note row (MakeNoteResult) and hands it to the outlet.
#pragma once

#include "find/engine/level_cache.h"
#include "find/engine/result_outlet.h"
#include "find/engine/worker_context.h"
#include "platform/object_store.h"
#include "platform/types.h"

// Walks the hits in order and stops before the next one once the outlet is no
// longer open. store and storeId are not used (the notes worker passes 0).
void PostNoteHits(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                  CEOID storeId);
