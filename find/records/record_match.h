// Whether a record of the appointments, contacts or tasks database contains the
// search text: the matcher behind the record workers' scans and re-tests. One
// matcher serves the three databases: it walks every property of a record and
// tests the ones it knows (44 text properties, the categories, the notes), so a
// property a kind never stores simply never occurs.
//
// The matchers read the process find options (search type, match case) and poll
// the stop flag between records, between values and between tests; a stopped
// match reports no match and frees what it holds.
#pragma once

#include <atomic>

#include "find/records/category_table.h"
#include "find/records/record_hit.h"
#include "find/records/text_match.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

// What the matchers and the result builders need from the worker calling them.
struct RecordSearchContext {
  // The worker's category names; null skips the category test.
  const CategoryTable* categories = nullptr;
  // The engine's stop flag (non-zero: give up); null never stops.
  const std::atomic<int>* searchCancelled = nullptr;

  bool Cancelled() const { return searchCancelled && searchCancelled->load(std::memory_order_relaxed) != 0; }
};

// How a text property takes part in the search.
enum class TextPropertyRule : BYTE {
  NotSearched,   // not one of the 44 searched ids
  MatchAndGoOn,  // subject, location: a match still lets the walk go on
  MatchAndStop,  // every other searched id: a match ends the walk
};
TextPropertyRule RuleForTextProperty(CEPROPID id);

// What the matcher does with one value of a record (see RoleOfValue).
enum class ValueRole : BYTE {
  Ignored,     // not looked at
  Text,        // a searched text whose match lets the walk go on (subject, location)
  StopText,    // a searched text whose match ends the walk
  Categories,  // the category bits, tested by their names when no text matched
  Notes,       // a notes blob, tested when neither texts nor categories matched
  Recurrence,  // the recurrence blob, whose changed occurrences a series is searched in
  Recurring,   // the Recurring value
};

inline bool IsTextRole(ValueRole role) { return role == ValueRole::Text || role == ValueRole::StopText; }

// What the matcher looks at in one value under the given search switches.
ValueRole RoleOfValue(const CEPROPVAL& value, SearchSwitches switches);

class RecordDigests;
class DigestSearch;

// Reads the current record (moving past it in an auto-advance database) and
// tests it. True when it matches; then hit.recordId and hit.matchFlags are set.
// hit.recurring receives the record's Recurring value when the walk meets it;
// callers pass a hit whose recurring field is 0.
bool MatchRecord(const RecordSearchContext& context, HANDLE database, WideStringView searchText, RecordHit& hit);

// Tests every record of the database, in store order, appending one hit per match.
// True when the list holds any hit afterwards; false at once when stopped (the
// hits collected so far stay in the list). With digests given, each hit's
// record is kept there too and the hit's digest field tells where. A record
// that cannot be read (a damaged store) is stepped over, and counted in
// *unreadableCount when given.
bool ScanDatabase(const RecordSearchContext& context, HANDLE database, CEOID databaseId, WideStringView searchText,
                  RecordHitList& hits, RecordDigests* digests = nullptr, DWORD* unreadableCount = nullptr);

// A run of records in store order: count records from the one at index first.
struct RecordStretch {
  DWORD first = 0;
  DWORD count = 0;
};

// What ScanDatabase does, for one stretch of the database's records: seeks the
// handle (open with auto-advance, on any thread) to the stretch's first record
// and tests count records from there, appending one hit per match, keeping
// digests and counting unreadable records as ScanDatabase does. switches are the
// find options the whole scan reads once. With keepForSeeks the hits' records
// are kept for this thread's seeks (quorix::KeepReadRecordForSeeks). A stretch
// that begins past the last record finds nothing. False at once when stopped
// (the hits collected so far stay in the list), else true.
bool ScanDatabaseStretch(const RecordSearchContext& context, HANDLE database, RecordStretch stretch,
                         WideStringView searchText, SearchSwitches switches, bool keepForSeeks, RecordHitList& hits,
                         RecordDigests* digests = nullptr, DWORD* unreadableCount = nullptr);

// True when the record still matches (a longer) search text; then retested, when
// given, receives the hit as the longer text finds it (its match flags may differ
// from those of the shorter text).
bool RetestRecord(const RecordSearchContext& context, HANDLE database, CEOID databaseId, CEOID recordId,
                  WideStringView searchText, RecordHit* retested = nullptr);

// RetestRecord on the record's digest instead of the record: the same answer
// while the digests stand for their database (RecordDigests::StandsFor). search
// is the longer search text made ready for the digests' match case.
bool RetestDigest(const RecordSearchContext& context, const RecordDigests& digests, const RecordHit& hit,
                  const DigestSearch& search, RecordHit& retested);
