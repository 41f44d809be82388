// The record worker thread and the record MatcherOps.
#include "find/engine/record_worker.h"

#include <thread>

#include "find/engine/helper_pool.h"
#include "find/engine/record_scan.h"
#include "find/engine/record_search_context.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/worker_loop.h"
#include "find/records/record_store.h"
#include "platform/errors.h"
#include "platform/kernel.h"

RecordMatcherOps::~RecordMatcherOps() = default;

void RecordMatcherOps::ScanFresh(SearchLevel& level, bool forFind) {
  level.scanned = true;
  if (context_.usesCategories) {
    context_.slot->categories.Reload();
    categoriesLoaded_ = true;
  }
  if (!IsSearchCancelled()) Scan(level, forFind);
}

void RecordMatcherOps::Scan(SearchLevel& level, bool forFind) {
  // Typing one character, then a second, fills the first scanned level by Scan:
  // without the names, the worker's first search would miss every category match.
  if (context_.usesCategories && !categoriesLoaded_) {
    context_.slot->categories.Reload();
    categoriesLoaded_ = true;
  }
  // A find posts its level and drops it: only a level that later keystrokes
  // may narrow keeps digests.
  std::shared_ptr<RecordDigests> digests;
  DatabaseStamp stamp;
  if (!forFind && !IsMissingDatabase(database_) && ReadDatabaseStamp(databaseId_, stamp)) {
    digests = std::make_shared<RecordDigests>(stamp, CurrentDigestOptions());
  }
  unread_.items = 0;
  const RecordSearchContext search = MakeRecordSearchContext(context_);
  // Only a find's scan is spread: its level is posted at once and dropped. A
  // level scanned while the user types is kept for the keystrokes and the tap
  // after them, and the tap builds its rows from the records this thread kept
  // as it scanned (those of a helper's stretch would be read again), with no
  // helper's connection and cache held meanwhile.
  if (forFind) {
    ScanDatabaseSpread(search, database_, databaseId_, level.text, level.hits, &unread_.items,
                       std::thread::hardware_concurrency());
  } else {
    ScanDatabase(search, database_, databaseId_, level.text, level.hits, digests.get(), &unread_.items);
  }
  if (digests && digests->Bytes() != 0) level.digests = std::move(digests);
}

void RecordMatcherOps::BeginRecheck(const SearchLevel& previous, SearchLevel& added) {
  retestDigests_.reset();
  retestSearch_.reset();
  if (!previous.digests) return;
  // Read inside the request's view of the store, as the re-tests from the
  // store would be: a change made since the scan shows in the stamp.
  DatabaseStamp now;
  const DigestOptions options = CurrentDigestOptions();
  if (!ReadDatabaseStamp(databaseId_, now) || !previous.digests->StandsFor(now, options)) return;
  added.digests = previous.digests;
  retestDigests_ = previous.digests;
  retestSearch_.emplace(added.text, options.matchCase);
}

bool RecordMatcherOps::Recheck(const WideString& text, RecordHit& hit) {
  // A series found by its own subject for "sh" may match "shopping" only in a
  // changed occurrence: the flags of the longer text decide which rows it gives.
  RecordHit retested;
  const RecordSearchContext search = MakeRecordSearchContext(context_);
  const bool matches = retestDigests_ && hit.digest != RecordDigests::kNone
                           ? RetestDigest(search, *retestDigests_, hit, *retestSearch_, retested)
                           : RetestRecord(search, database_, databaseId_, hit.recordId, text, &retested);
  if (!matches) return false;
  hit.matchFlags = retested.matchFlags;
  hit.recurring = retested.recurring;
  return true;
}

DWORD RecordWorkerThread(LPVOID argument) {
  if (!argument) return 0;
  WorkerContext& context = *static_cast<WorkerContext*>(argument);

  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabaseByName(context.storeName.c_str(), 0, true, &databaseId);
  // A database that cannot be opened is searched as an empty one; a store
  // that has none of that name is an empty one, any other failure is told.
  const DWORD openError = database.IsOpen() ? ERROR_SUCCESS : GetLastError();
  const HANDLE store = database.IsOpen() ? database.get() : nullptr;
  if (context.usesCategories) context.slot->categories.Open();

  // Its scans' helper waits from now on, so that the first scan finds it ready
  // (and on a processor of its own).
  ReserveHelpers(RecordScanThreads(0xFFFF, std::thread::hardware_concurrency()) - 1);
  RecordMatcherOps ops(context, store, databaseId, openError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : openError);
  ServeWorkerRequests(context, ops, store, databaseId);

  database.Close();
  if (context.usesCategories) context.slot->categories.Close();
  return 0;
}
