// WorkerSlot and WorkerContext: what the coordinator keeps for each search worker
// and hands to its thread. The coordinator fills both before the thread starts
// and touches the slot again only after the thread has ended; in between the
// worker alone uses them (and writes only the context's search text).
#pragma once

#include <memory>

#include "find/engine/level_cache.h"
#include "find/engine/thread_control.h"
#include "find/records/category_table.h"
#include "find/records/find_result.h"
#include "platform/object_store.h"
#include "platform/types.h"
#include "platform/wide_string.h"

class DialogSink;
class ResultOutlet;
struct WorkerContext;

// A kind's result builder: a new FindResult for one record hit, or null when
// the hit is not worth a row.
using BuildResultProc = std::unique_ptr<FindResult> (*)(const WorkerContext& context, HANDLE store, CEOID storeId,
                                                        CEOID recordId);
// A kind's hit poster: builds the FindResults of a find's final level and hands
// each to the outlet, which posts them to the dialog as one group.
using PostHitsProc = void (*)(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                              CEOID storeId);

struct WorkerSlot {
  ThreadControl control;
  LevelCache cache;
  CategoryTable categories;  // loaded from the categories store by the kinds that use categories
};

struct WorkerContext {
  WorkerSlot* slot = nullptr;
  const DialogSink* dialog = nullptr;  // receiver of WM_FIND_RESULT
  DWORD coordinatorThreadId = 0;      // receiver of WM_WORKER_PREPARED and WM_WORKER_FOUND
  int index = 0;                      // 0 notes, 1 appointments, 2 contacts, 3 tasks
  WideString storeName;               // empty for notes
  // Every row of the worker's kind shows one of these: the rows share them.
  CompactText kindLabel;
  CompactText allDayLabel;  // appointments only
  HANDLE displayMutex = nullptr;
  BuildResultProc buildResult = nullptr;  // none for appointments
  PostHitsProc postHits = nullptr;
  WideString searchText;  // the find's text while its hits are posted, empty otherwise
  bool usesCategories = false;
};
