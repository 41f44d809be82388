// SearchCancelled: the one process-wide stop word of the search engine. The
// coordinator sets it to 1 on a stop and back to 0 on every prepare or find; the
// workers, matchers and result builders poll it between items and give up when
// it is 1. Relaxed loads and stores suffice: a late read only delays a stop by
// one item, and nothing else is published through the word.
#pragma once

#include <atomic>

extern std::atomic<int> SearchCancelled;

inline bool IsSearchCancelled() { return SearchCancelled.load(std::memory_order_relaxed) != 0; }
inline void SetSearchCancelled(bool cancelled) {
  SearchCancelled.store(cancelled ? 1 : 0, std::memory_order_relaxed);
}
