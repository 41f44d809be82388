// The note matcher: whether a note's title (from its file name) or its content
// (the note's ink turned into text) contains the search text, and the notes
// MatcherOps through which the level cache scans and re-tests the notes of the
// notes worker's NoteFileList.
#pragma once

#include <memory>

#include "find/engine/level_cache.h"
#include "find/engine/note_files.h"
#include "find/records/record_hit.h"
#include "platform/wide_string.h"

// Tests one note for text (already case-folded unless match case is on). The title
// searched is the name after the path's last backslash up to the last dot after
// it; it is empty without a backslash or such a dot, or when it would be longer
// than 259 units. The title is tested first; the content is read only when the
// title does not match. The search type does not apply: title and content are
// always tested.
//
// A scan passes no file and a hit to fill: on a match the hit gets the path (which
// must be the list's own string, the hit keeps pointing at it) and a shared
// reference to the note, opened for reading, which keeps it open (even when the
// open failed, so that a re-test finds the same handle). A re-test passes the
// hit's open file and no hit: the content is read again from the first byte.
bool MatchNote(const WideString& text, const WideString& notePath, const std::shared_ptr<SharedFile>& file,
               RecordHit* hit);

// The notes' MatcherOps, bound to the worker's file list, which must outlive the
// levels built through it. Scans run through every note without polling the stop
// word; each note's test runs to its end. A scan of many notes tests them on a few
// threads at once (see notes_scan.h); its hits keep the list's order. The re-tests
// of a narrowing level share out its hits the same way and keep their order; a
// single Recheck runs on the calling thread. A dropped level's notes are closed
// on those threads too.
class NotesMatcherOps final : public MatcherOps {
 public:
  explicit NotesMatcherOps(const NoteFileList& notes) : notes_(notes) {}

  void ScanFresh(SearchLevel& level, bool forFind) override;
  void Scan(SearchLevel& level, bool forFind) override;
  bool Recheck(const WideString& text, RecordHit& hit) override;
  bool RecheckHits(const SearchLevel& previous, SearchLevel& added) override;
  void ReleaseHits(RecordHitList& hits) override;

 private:
  const NoteFileList& notes_;
};
