// SearchCancelled: the one process-wide stop word of the search engine. The
// coordinator sets it on a stop and clears it on every prepare or find; the
// workers, matchers and result builders poll it between items and give up when
// it is set. Relaxed loads and stores suffice: a late read only delays a stop by
// one item, and nothing else is published through the word.
//
// Shutting the engine down sets the word too, so that a running scan or the
// start-up walk over the notes ends at its next item instead of making the
// program wait for it. That setting is sticky: a request that is still on its
// way cannot clear it; only EndEngineShutdown does.
#pragma once

#include <atomic>

extern std::atomic<int> SearchCancelled;

// The values of the word: 0 searching, 1 stopped, 2 shutting down.
constexpr int SearchRunning = 0;
constexpr int SearchStopped = 1;
constexpr int EngineShuttingDown = 2;

inline bool IsSearchCancelled() { return SearchCancelled.load(std::memory_order_relaxed) != SearchRunning; }
inline bool IsEngineShuttingDown() {
  return SearchCancelled.load(std::memory_order_relaxed) == EngineShuttingDown;
}
// A stop sets the word; a new request clears a stop, but never a shutdown.
inline void SetSearchCancelled(bool cancelled) {
  if (cancelled) {
    int running = SearchRunning;
    SearchCancelled.compare_exchange_strong(running, SearchStopped, std::memory_order_relaxed);
  } else {
    int stopped = SearchStopped;
    SearchCancelled.compare_exchange_strong(stopped, SearchRunning, std::memory_order_relaxed);
  }
}
inline void BeginEngineShutdown() { SearchCancelled.store(EngineShuttingDown, std::memory_order_relaxed); }
// The engine's threads have ended: the next engine starts with no stop.
inline void EndEngineShutdown() { SearchCancelled.store(SearchRunning, std::memory_order_relaxed); }
