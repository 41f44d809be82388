// The worker with nothing to search.
#include "find/engine/idle_worker.h"

#include "find/engine/worker_context.h"
#include "find/engine/worker_loop.h"

namespace {

// No items: every scan finds nothing, so there is never a hit to re-test.
class NoItems final : public MatcherOps {
 public:
  void ScanFresh(SearchLevel& level, bool) override { level.scanned = true; }
  void Scan(SearchLevel&, bool) override {}
  bool Recheck(const WideString&, RecordHit&) override { return false; }
};

}  // namespace

DWORD IdleWorkerThread(LPVOID argument) {
  if (!argument) return 0;
  WorkerContext& context = *static_cast<WorkerContext*>(argument);
  NoItems ops;
  ServeWorkerRequests(context, ops, nullptr, 0);
  return 0;
}
