// The appointments worker's hit poster: for each hit of a find's final level, the
// results of the appointment itself and of its matching changed occurrences,
// posted in list order.
#pragma once

#include "find/engine/level_cache.h"
#include "find/engine/result_outlet.h"
#include "find/engine/worker_context.h"
#include "platform/object_store.h"

// A PostHitsProc. Stops before the next hit once the outlet is no longer open.
void PostAppointmentHits(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                         CEOID storeId);
