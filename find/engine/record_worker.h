// The record worker: the search worker of the appointments, contacts and tasks
// databases. It opens its database (and the categories when its kind uses
// them), binds the record MatcherOps to it, and serves requests until WM_QUIT.
#pragma once

#include <memory>
#include <optional>

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "find/records/record_digests.h"
#include "platform/object_store.h"
#include "platform/types.h"

// The record kinds' MatcherOps, bound to one open database: full scans and
// re-tests with the record matcher (a full scan of a large database spread over
// a few threads, record_scan.h); a full scan reloads the category names
// first when the kind uses categories.
//
// A scan made while the user types keeps the digests of its hits' records
// (RecordDigests), and the keystrokes after it re-test those hits on their
// digests, as long as the database's stamp and the find options, checked at
// the start of each re-test, are those of the scan; otherwise they read the
// records again.
class RecordMatcherOps final : public MatcherOps {
 public:
  // A missing database (0 or INVALID_HANDLE_VALUE) finds nothing.
  // openError: why the database could not be opened (0 when it was, or when
  // the store simply has no such database).
  RecordMatcherOps(const WorkerContext& context, HANDLE database, CEOID databaseId, DWORD openError = 0)
      : context_(context), database_(database), databaseId_(databaseId) {
    unread_.openError = openError;
  }
  ~RecordMatcherOps() override;

  void ScanFresh(SearchLevel& level, bool forFind) override;
  void Scan(SearchLevel& level, bool forFind) override;
  void BeginRecheck(const SearchLevel& previous, SearchLevel& added) override;
  bool Recheck(const WideString& text, RecordHit& hit) override;
  Unread Unreadable() const override { return unread_; }

 private:
  const WorkerContext& context_;
  HANDLE database_;
  CEOID databaseId_;
  bool categoriesLoaded_ = false;
  Unread unread_;  // the records the latest scan could not read
  // The digests of the re-test under way, when they stand for the database.
  std::shared_ptr<const RecordDigests> retestDigests_;
  std::optional<DigestSearch> retestSearch_;
};

// Thread procedure; the argument is the worker's WorkerContext.
DWORD RecordWorkerThread(LPVOID argument);
