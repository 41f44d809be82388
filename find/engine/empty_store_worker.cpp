// The worker over an empty store.
#include "find/engine/empty_store_worker.h"

#include "find/engine/level_cache.h"
#include "find/engine/worker_context.h"
#include "find/engine/worker_loop.h"

namespace {

// Plugs into the shared worker loop as a matcher that reads no store and yields no hits.
class EmptyStoreMatcherOps final : public MatcherOps {
 public:
  // Once a level is scanned and has no hits, UpdateLevels settles a longer text without Scan or
  // Recheck.
  void ScanFresh(SearchLevel& level) override { level.scanned = true; }
  void Scan(SearchLevel&) override {}
  bool Recheck(const WideString&, const RecordHit&) override { return false; }
};

}  // namespace

DWORD EmptyStoreWorkerThread(LPVOID argument) {
  if (!argument) return 0;
  EmptyStoreMatcherOps ops;
  // Serving happens inside this call, so ops can live on the stack.
  ServeWorkerRequests(*static_cast<WorkerContext*>(argument), ops, nullptr, 0);
  return 0;
}
