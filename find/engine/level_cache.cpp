// UpdateLevels: the narrowing rule of the search levels.
#include "find/engine/level_cache.h"

#include "find/engine/search_cancelled.h"

namespace {

bool IsPrefixOf(const WideString& levelText, const WideString& text) { return text.starts_with(levelText); }

// A level that a find needs but nobody has scanned yet.
void ScanForFindIfNeeded(SearchLevel& level, MatcherOps& ops, bool final) {
  if (!level.scanned && final) ops.ScanFresh(level, true);
}

}  // namespace

void UpdateLevels(LevelCache& cache, MatcherOps& ops, const WideString& text, bool final) {
  if (IsSearchCancelled()) return;

  if (cache.empty()) {
    cache.push_back(SearchLevel{text, false, {}, {}});
    // One character narrows too little to be worth a scan while the user types.
    if (text.size() >= 2 || final) ops.ScanFresh(cache.back(), final);
    return;
  }
  if (text.empty()) return;

  if (text == cache.back().text) {
    ScanForFindIfNeeded(cache.back(), ops, final);
    return;
  }
  if (IsSearchCancelled()) return;

  if (!IsPrefixOf(cache.back().text, text)) {
    std::size_t kept = 0;
    for (; kept < cache.size(); ++kept) {
      if (IsSearchCancelled()) return;
      if (!IsPrefixOf(cache[kept].text, text)) break;
    }
    DropLevels(cache, ops, kept);
  }
  if (IsSearchCancelled()) return;

  if (!cache.empty() && text == cache.back().text) {
    ScanForFindIfNeeded(cache.back(), ops, final);
    return;
  }

  cache.push_back(SearchLevel{text, false, {}, {}});
  if (IsSearchCancelled()) return;

  SearchLevel& added = cache.back();
  if (cache.size() == 1) {
    // The text shares nothing with what was cached: scan, whatever its length.
    ops.ScanFresh(added, final);
    return;
  }
  const SearchLevel& previous = cache[cache.size() - 2];
  if (!previous.scanned) {
    added.scanned = true;
    ops.Scan(added, final);
    return;
  }
  if (previous.hits.empty()) {
    added.scanned = true;
    return;
  }
  ops.BeginRecheck(previous, added);
  added.hits.reserve(previous.hits.size());
  if (!ops.RecheckHits(previous, added)) return;
  added.scanned = true;
}

void DropLevels(LevelCache& cache, MatcherOps& ops, std::size_t first) {
  while (cache.size() > first) {
    ops.ReleaseHits(cache.back().hits);
    cache.pop_back();
  }
}

bool MatcherOps::RecheckHits(const SearchLevel& previous, SearchLevel& added) {
  for (const RecordHit& hit : previous.hits) {
    if (IsSearchCancelled()) return false;
    RecordHit retested = hit;
    if (Recheck(added.text, retested)) added.hits.push_back(std::move(retested));
  }
  return true;
}
