// The record worker thread and the record MatcherOps.
#include "find/engine/record_worker.h"

#include "find/engine/record_search_context.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/worker_loop.h"
#include "find/records/record_store.h"

void RecordMatcherOps::ScanFresh(SearchLevel& level) {
  level.scanned = true;
  if (context_.usesCategories) {
    context_.slot->categories.Reload();
    categoriesLoaded_ = true;
  }
  if (!IsSearchCancelled()) Scan(level);
}

void RecordMatcherOps::Scan(SearchLevel& level) {
  // Typing one character, then a second, fills the first scanned level by Scan:
  // without the names, the worker's first search would miss every category match.
  if (context_.usesCategories && !categoriesLoaded_) {
    context_.slot->categories.Reload();
    categoriesLoaded_ = true;
  }
  ScanDatabase(MakeRecordSearchContext(context_), database_, databaseId_, level.text, level.hits);
}

bool RecordMatcherOps::Recheck(const WideString& text, RecordHit& hit) {
  // A series found by its own subject for "sh" may match "shopping" only in a
  // changed occurrence: the flags of the longer text decide which rows it gives.
  RecordHit retested;
  if (!RetestRecord(MakeRecordSearchContext(context_), database_, databaseId_, hit.recordId, text, &retested)) return false;
  hit.matchFlags = retested.matchFlags;
  hit.recurring = retested.recurring;
  return true;
}

DWORD RecordWorkerThread(LPVOID argument) {
  if (!argument) return 0;
  WorkerContext& context = *static_cast<WorkerContext*>(argument);

  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabaseByName(context.storeName.c_str(), 0, true, &databaseId);
  // A database that cannot be opened is searched as an empty one.
  const HANDLE store = database.IsOpen() ? database.get() : nullptr;
  if (context.usesCategories) context.slot->categories.Open();

  RecordMatcherOps ops(context, store, databaseId);
  ServeWorkerRequests(context, ops, store, databaseId);

  database.Close();
  if (context.usesCategories) context.slot->categories.Close();
  return 0;
}
