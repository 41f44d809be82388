// The note poster: the notes worker's PostHitsProc, which turns each hit of a
// find's final level into a note row (MakeNoteResult) and posts it to the dialog.
#pragma once

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "platform/object_store.h"
#include "platform/types.h"

// Walks the hits in order and stops before the next one once SearchCancelled is
// set. store and storeId are not used (the notes worker passes 0).
void PostNoteHits(const SearchLevel& level, WorkerContext& context, HANDLE store, CEOID storeId);
