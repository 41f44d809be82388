// The notes scan spread over a few threads. Testing a note costs an open, a read
// and a close, and the host serves those for several notes at once, so a scan of
// many notes hands runs of them to up to four threads (the calling one among
// them) and gathers the hits back in list order. Each note's test is the same as
// when one thread runs them all; a scan of few notes stays on the calling thread.
// Re-testing the hits of a level for a longer text goes the same way, with the
// stop word polled before each hit.
//
// Example: the notes MatcherOps' scan.
//   ScanNotesInOrder(notes.size(),
//                    [&](std::size_t i, RecordHit& hit) { return MatchNote(text, notes[i], nullptr, &hit); },
//                    level.hits);
#pragma once

#include <cstddef>
#include <functional>

#include "find/records/record_hit.h"

// How many threads, the calling one included, test count notes on a machine with
// that many processors: one more for each full run of notes that repays starting
// a thread, at most four, never more than the processors (0, when unknown,
// counts as one).
unsigned NoteScanThreads(std::size_t count, unsigned processors);

// Calls test(i, hit) exactly once for every i below count, each with a fresh hit,
// and appends the hits whose test returned true to hits, in the order of i. The
// tests may run on several threads at once (see NoteScanThreads), so test must be
// safe to call so; every test has ended when this returns. A test that throws
// (no memory) lets the others end, and the first such exception is thrown here.
//
// When stopped is given, it is asked (on the testing thread, so it must be safe
// to call from several at once) before each test; once it answers true no test
// starts any more, and the function returns false having appended only the hits
// of the indexes before the first one left untested. True when every test ran.
bool ScanNotesInOrder(std::size_t count, const std::function<bool(std::size_t, RecordHit&)>& test,
                      RecordHitList& hits, const std::function<bool()>& stopped = {});
