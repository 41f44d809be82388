// RecordHit: one item that matched a search text, as the search levels keep it,
// and MatchFlags, where in a record the text was found.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

// Where the text was found. MatchText, MatchCategories and MatchNotes exclude each
// other; MatchException may join any of them.
enum MatchFlags : DWORD {
  MatchText = 1,        // a searched text property
  MatchCategories = 2,  // the joined category names
  MatchNotes = 4,       // the notes
  MatchException = 8,   // a changed occurrence of a repeating appointment
};

// The open note file a note hit refers to; defined by the notes search. Hits
// share it, and it closes its file when the last of them is gone.
class SharedFile;

// A hit whose record has no digest (see RecordDigests).
inline constexpr std::uint32_t kNoDigest = 0xFFFFFFFF;

struct RecordHit {
  CEOID recordId = 0;                    // the record's object id; 0 for a note
  DWORD matchFlags = 0;                  // MatchFlags; 0 for a note
  LONG recurring = 0;                    // the record's Recurring property, 0 when it has none or for a note
  std::uint32_t digest = kNoDigest;      // where the record's digest lies in its level's digests
  const WideString* notePath = nullptr;  // a note's full path in the notes worker's file list
  std::shared_ptr<SharedFile> noteFile;  // a note's open file; copying a hit shares it
};

using RecordHitList = std::vector<RecordHit>;
