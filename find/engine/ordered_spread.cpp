// Work spread over a few threads with its hits joined in order (see ordered_spread.h).
//
// The helpers are the helper pool's threads (helper_pool.h).
#include "find/engine/ordered_spread.h"

#include "find/engine/helper_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>

// Cuts work into numbered units that the calling thread and helpers draw from a shared counter,
// then joins the hits in unit order. Each unit writes only its own slot, so the results need no
// lock; only the first exception does. A process-wide count of claimed threads lets a scan weigh
// its helpers against those already running.
unsigned SpreadThreads(std::size_t items, std::size_t itemsPerThread, unsigned most, unsigned processors) {
  // 600 items at 256 per thread give 2; fewer than 256 still give 1.
  const std::size_t wanted = std::max<std::size_t>(1, items / std::max<std::size_t>(itemsPerThread, 1));
  return static_cast<unsigned>(std::min<std::size_t>({wanted, std::max(most, 1u), std::max(processors, 1u)}));
}

namespace {

std::atomic<unsigned> scanThreads{0};

}  // namespace

ScanThreadsClaim::ScanThreadsClaim(unsigned threads) : threads_(threads) {
  scanThreads.fetch_add(threads_, std::memory_order_relaxed);
}

ScanThreadsClaim::~ScanThreadsClaim() { scanThreads.fetch_sub(threads_, std::memory_order_relaxed); }

unsigned ScanThreadsClaim::Running() { return scanThreads.load(std::memory_order_relaxed); }

std::vector<UnitHits> SpreadUnits(std::size_t units, unsigned threads,
                                  const std::function<void(std::size_t, UnitHits&)>& work) {
  std::vector<UnitHits> found(units);
  if (units == 0) return found;
  std::atomic<std::size_t> nextUnit{1};  // unit 0 is the calling thread's
  std::mutex failureLock;
  std::exception_ptr failure;  // under failureLock
  const auto run = [&](bool first) {
    try {
      if (first) work(0, found[0]);
      // Each fetch_add yields a different index, so no unit runs twice. A throw ends only this
      // thread's loop.
      for (std::size_t unit; (unit = nextUnit.fetch_add(1, std::memory_order_relaxed)) < units;) work(unit, found[unit]);
    } catch (...) {
      std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  // The caller is not a helper: 4 threads for 3 units give 2 helpers. Zero threads subtract
  // nothing, which keeps the unsigned count from wrapping.
  const std::size_t helperCount = std::min<std::size_t>(threads, units) - (threads > 0 ? 1 : 0);
  const ScanThreadsClaim claim(static_cast<unsigned>(helperCount));
  RunBesideHelpers(static_cast<unsigned>(helperCount), [&] { run(false); }, [&] { run(true); });
  if (failure) std::rethrow_exception(failure);
  return found;
}

bool JoinUnitHits(std::vector<UnitHits>& units, RecordHitList& hits) {
  std::size_t total = 0;
  for (const UnitHits& unit : units) total += unit.hits.size();
  hits.reserve(hits.size() + total);
  for (UnitHits& unit : units) {
    std::move(unit.hits.begin(), unit.hits.end(), std::back_inserter(hits));
    // Tested after the move, so a cut unit's own hits are kept.
    if (unit.cut) return false;
  }
  return true;
}
