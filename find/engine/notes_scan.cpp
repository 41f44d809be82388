// The notes scan spread over a few threads (see notes_scan.h); the threads
// themselves are ordered_spread's.
#include "find/engine/notes_scan.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "find/engine/ordered_spread.h"

namespace {

// Notes per thread: a thread costs about as much to start as testing a few dozen
// notes, so a helper joins in only for a run this long.
constexpr std::size_t NotesPerThread = 256;
constexpr unsigned MostThreads = 4;
// Threads take notes in runs this long, so that they seldom contend for the next
// run and a slow note (a large one) holds up no other thread's share.
constexpr std::size_t RunLength = 32;

}  // namespace

unsigned NoteScanThreads(std::size_t count, unsigned processors) {
  return SpreadThreads(count, NotesPerThread, MostThreads, processors);
}

bool ScanNotesInOrder(std::size_t count, const std::function<bool(std::size_t, RecordHit&)>& test,
                      RecordHitList& hits, const std::function<bool()>& stopped) {
  const auto stopsHere = [&] { return stopped && stopped(); };
  const auto testInto = [&](std::size_t i, RecordHitList& into) {
    RecordHit hit;
    if (test(i, hit)) into.push_back(std::move(hit));
  };
  const unsigned threads = NoteScanThreads(count, std::thread::hardware_concurrency());
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      if (stopsHere()) return false;
      testInto(i, hits);
    }
    return true;
  }

  // Each run's hits are kept apart and joined in run order at the end; a run
  // left off by a stop is marked so, and the join ends with it.
  const std::size_t runs = (count + RunLength - 1) / RunLength;
  std::vector<UnitHits> found = SpreadUnits(runs, threads, [&](std::size_t run, UnitHits& out) {
    const std::size_t end = std::min(count, (run + 1) * RunLength);
    for (std::size_t i = run * RunLength; i < end; ++i) {
      if (stopsHere()) {
        out.cut = true;
        return;
      }
      testInto(i, out.hits);
    }
  });
  return JoinUnitHits(found, hits);
}
