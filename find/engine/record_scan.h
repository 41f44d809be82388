// The full scan of one record database spread over threads. Reading and testing
// a record costs a store read and a walk of its values, and each thread does
// both on its own connection to the store, so a scan of a large database hands
// one stretch of it, in store order, to each of its threads (see
// RecordScanThreads) and joins the hits back in store order: the same hits and
// match flags as ScanDatabase finds on one thread. A small database stays on
// the calling thread. It is the scan of a find, whose level is posted at once
// and dropped, so it keeps no digests.
//
// Every stretch is read from the state of the store that the calling thread
// sees (its request's snapshot): a helper reads its stretch on a handle and a
// snapshot of its own, and when the database's stamp in that snapshot is not
// the caller's (another program committed meanwhile), the stretch is read again
// on the calling thread instead.
//
// The calling thread takes the last stretch. A seek past the first record reads
// the ids of all the database's records, and the caller's connection needs them
// anyway for the seeks by id that build the rows and re-test the hits, which a
// scan of the whole database on one thread would have left it; the first helper
// starts at the first record, which needs none. Only the calling
// thread keeps the records of its hits for the rows' seeks
// (quorix::KeepReadRecordForSeeks keeps them per thread): the hits of the other
// stretches are read again when their rows are built.
#pragma once

#include <cstddef>

#include "find/records/record_hit.h"
#include "find/records/record_match.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

// How many threads, the calling one included, scan a database of that many
// records on a machine with that many processors.
unsigned RecordScanThreads(std::size_t records, unsigned processors);

// ScanDatabase without digests (same answer) on RecordScanThreads(records,
// processors) threads. database is the caller's handle, open with auto-advance.
bool ScanDatabaseSpread(const RecordSearchContext& context, HANDLE database, CEOID databaseId,
                        WideStringView searchText, RecordHitList& hits, DWORD* unreadableCount, unsigned processors);
