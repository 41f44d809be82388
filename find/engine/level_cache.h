// The LevelCache of a search worker: one SearchLevel per search text seen since
// the last find, each holding the items that match its text, and UpdateLevels,
// which brings the cache up to a new text. A text that extends the last level
// re-tests only that level's hits; a text that lost its prefix drops levels and,
// if nothing is left, scans the whole store again. A one-character first level
// is scanned only for a find.
//
// The cache reaches the items of its kind only through MatcherOps, which each
// worker binds to its own store (a record database, or the notes worker's file
// list), so the same update rule serves every kind.
#pragma once

#include <memory>
#include <vector>

#include "find/records/record_hit.h"
#include "platform/types.h"
#include "platform/wide_string.h"

class RecordDigests;

struct SearchLevel {
  WideString text;       // case-folded unless match case is on
  bool scanned = false;  // the hits are complete for the text
  RecordHitList hits;    // in store order
  // What a record kind keeps of its hits' records for re-tests, shared by the
  // levels narrowed from the one whose scan made it; none for the notes.
  std::shared_ptr<const RecordDigests> digests;
};

// Oldest level first. After each update that was not stopped, every level's text
// is a prefix of the next one's and the last level's text is the latest text.
using LevelCache = std::vector<SearchLevel>;

// The three operations through which a LevelCache tests the items of its kind.
class MatcherOps {
 public:
  virtual ~MatcherOps() = default;
  // Marks the level scanned, refreshes what the kind's test depends on (the
  // category names of the record kinds), then does what Scan does.
  virtual void ScanFresh(SearchLevel& level, bool forFind) = 0;
  // Tests every item against the level's text and appends a hit per match, in
  // store order. Leaves the scanned mark alone. forFind tells a level that a find
  // posts and drops from one that later keystrokes may narrow.
  virtual void Scan(SearchLevel& level, bool forFind) = 0;
  // Called once before the hits of previous are re-tested for the longer text
  // of added: a kind may hand on to added what it keeps for re-tests.
  virtual void BeginRecheck(const SearchLevel& /*previous*/, SearchLevel& /*added*/) {}
  // Whether the item of an earlier hit still matches a longer text. hit is the
  // copy that joins the new level: a kind updates what the longer text changes
  // (a record's match flags), so that the hits of a level are those a full scan
  // for its text would give.
  virtual bool Recheck(const WideString& text, RecordHit& hit) = 0;
  // Re-tests every hit of previous for the longer text of added and appends a
  // copy of each one that still matches to added's hits, in previous's order.
  // SearchCancelled is polled before each hit; false when it was found set, and
  // then the hits appended are a leading part of those a full re-test keeps.
  // This one re-tests the hits one after the other through Recheck; a kind whose
  // tests may run at once can spread them over threads.
  virtual bool RecheckHits(const SearchLevel& previous, SearchLevel& added);
  // Destroys the hits of a level being dropped and empties the list. A kind whose
  // hits hold an open file each (the notes) may close them on several threads;
  // every hit is gone when this returns.
  virtual void ReleaseHits(RecordHitList& hits) { hits.clear(); }

  // What the hits of the last level could not take in: the items the latest
  // scan stepped over because they could not be read, and the error that kept
  // the kind's store from opening (0 when it opened). A find reports them
  // after its hits; skipping an item lets the scan go on, but never silently.
  struct Unread {
    DWORD items = 0;
    DWORD openError = 0;
  };
  virtual Unread Unreadable() const { return {}; }
};

// Removes the levels from index first on (none when first is past the end),
// their hits let go through ops, newest level first.
void DropLevels(LevelCache& cache, MatcherOps& ops, std::size_t first);

// Brings the cache up to text; final is set for a find. Returns early, leaving
// the level being built possibly incomplete, whenever SearchCancelled is found
// set at one of its checks.
void UpdateLevels(LevelCache& cache, MatcherOps& ops, const WideString& text, bool final);
