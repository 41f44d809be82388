// Work cut into units, spread over a few threads, hits joined back in unit order.
// The notes scan cuts its notes into short runs that threads take in turn; a
// record database scan cuts its records into one stretch per thread. Either way
// each unit's hits are kept apart while the threads run, and joined in unit order
// once they have all ended, so the caller sees the hits as one thread testing the
// units in order would have found them.
//
// Example: a scan of n items in runs of 32 on up to t threads.
//   std::vector<UnitHits> units = SpreadUnits((n + 31) / 32, t, [&](std::size_t run, UnitHits& out) {
//     for (std::size_t i = run * 32; i < std::min(n, run * 32 + 32); ++i) ...;
//   });
//   JoinUnitHits(units, hits);
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "find/records/record_hit.h"

// How many threads, the calling one included, share items on a machine with
// that many processors: one more for each full itemsPerThread items (the items
// that repay starting a thread), at most most, never more than the processors
// (0, when unknown, counts as one).
unsigned SpreadThreads(std::size_t items, std::size_t itemsPerThread, unsigned most, unsigned processors);

// The threads of the process scanning at the moment: a scan claims its thread
// and its helpers for as long as it runs, so that a scan about to start helpers
// sees how many threads already share the store and the memory map with it.
class ScanThreadsClaim {
 public:
  explicit ScanThreadsClaim(unsigned threads);
  ~ScanThreadsClaim();
  ScanThreadsClaim(const ScanThreadsClaim&) = delete;
  ScanThreadsClaim& operator=(const ScanThreadsClaim&) = delete;

  // The threads claimed by every claim alive.
  static unsigned Running();

 private:
  unsigned threads_;
};

// What one unit of work found.
struct UnitHits {
  RecordHitList hits;
  // The unit was left off by a stop: the units after it count for nothing.
  bool cut = false;
};

// Calls work(unit, out) exactly once for every unit below units, each with its own
// out, on up to threads threads: the calling thread takes unit 0 first (so a unit
// 0 that must run where the caller runs can count on it), then every thread takes
// the next unit not yet taken. Every call has ended when this returns. A call that
// throws (no memory) lets the others end, and the first such exception is thrown
// here. Threads that cannot be started leave their share to the others. The
// helpers are claimed (ScanThreadsClaim) while they run.
std::vector<UnitHits> SpreadUnits(std::size_t units, unsigned threads,
                                  const std::function<void(std::size_t, UnitHits&)>& work);

// Appends the units' hits to hits in unit order, up to and with the first cut
// unit; true when no unit was cut.
bool JoinUnitHits(std::vector<UnitHits>& units, RecordHitList& hits);
