// The notes scan spread over a few threads (see notes_scan.h).
//
// The helpers are std::threads rather than the platform's: they live only inside
// one scan, are joined before it returns, take no messages and own no handles,
// and the platform offers no pool to borrow them from. On the host a thread
// starts with the nice value of the thread that made it, so helpers of the notes
// worker run at its below-normal priority.
#include "find/engine/notes_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
  const std::size_t wanted = std::max<std::size_t>(1, count / NotesPerThread);
  return static_cast<unsigned>(std::min<std::size_t>({wanted, MostThreads, std::max(processors, 1u)}));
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
  std::vector<RecordHitList> found(runs);
  std::vector<char> cut(runs, 0);  // each written only by the thread that took the run
  std::atomic<std::size_t> nextRun{0};
  std::mutex failureLock;
  std::exception_ptr failure;  // under failureLock
  const auto work = [&] {
    try {
      for (std::size_t run; (run = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
        const std::size_t end = std::min(count, (run + 1) * RunLength);
        for (std::size_t i = run * RunLength; i < end; ++i) {
          if (stopsHere()) {
            cut[run] = 1;
            break;
          }
          testInto(i, found[run]);
        }
      }
    } catch (...) {
      std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No thread to be had: the threads already running and this one do it all.
    }
    work();
  }  // every helper has ended here
  if (failure) std::rethrow_exception(failure);

  std::size_t total = 0;
  for (const RecordHitList& run : found) total += run.size();
  hits.reserve(hits.size() + total);
  for (std::size_t run = 0; run < runs; ++run) {
    std::move(found[run].begin(), found[run].end(), std::back_inserter(hits));
    if (cut[run]) return false;
  }
  return true;
}
