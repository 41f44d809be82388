// The record worker: the search worker of the appointments, contacts and tasks
// databases. It opens its database (and the categories when its kind uses
// them), binds the record MatcherOps to it, and serves requests until WM_QUIT.
#pragma once

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "platform/object_store.h"
#include "platform/types.h"

// The record kinds' MatcherOps, bound to one open database: full scans and
// re-tests with the record matcher; a full scan reloads the category names
// first when the kind uses categories.
class RecordMatcherOps final : public MatcherOps {
 public:
  // A missing database (0 or INVALID_HANDLE_VALUE) finds nothing.
  RecordMatcherOps(const WorkerContext& context, HANDLE database, CEOID databaseId)
      : context_(context), database_(database), databaseId_(databaseId) {}

  void ScanFresh(SearchLevel& level) override;
  void Scan(SearchLevel& level) override;
  bool Recheck(const WideString& text, RecordHit& hit) override;

 private:
  const WorkerContext& context_;
  HANDLE database_;
  CEOID databaseId_;
  bool categoriesLoaded_ = false;
};

// Thread procedure; the argument is the worker's WorkerContext.
DWORD RecordWorkerThread(LPVOID argument);
