// One record database's scan spread over a few threads (see record_scan.h).
#include "find/engine/record_scan.h"

#include <algorithm>
#include <vector>

#include "find/engine/ordered_spread.h"
#include "find/records/record_store.h"

namespace {

// A helper costs a hand-over to a kept thread and, on its first scan, a
// connection to the store, and a spread scan a read of the database's record ids
// (to seek to a stretch): about what testing a few thousand records costs, so a
// stretch must be longer than that to repay it.
constexpr std::size_t RecordsPerThread = 8192;
// Two threads per scan: the record workers scan at the same time, as the notes
// worker does with threads of its own, and a helper's connection, cache and
// allocations grow its memory map, which every thread of the process waits for
// in the kernel; past two threads a scan of each worker is slower as a whole.
constexpr unsigned MostThreads = 2;
// A helper only while the process scans on at most this many threads with it
// (the notes scan's, the other record workers' and their helpers): past them
// the threads wait for each other in the kernel more than a helper saves.
constexpr unsigned MostScanThreads = 4;
// A seek to a record past the first reads the ids of all the database's records
// (the store's seeks to a position work from them): about what testing a fifth
// of the records costs.
constexpr std::size_t IdsReadShare = 5;

// What one stretch leaves besides its hits.
struct StretchOutcome {
  DWORD unreadable = 0;
  // Read by a helper from another state of the store: read again by the caller.
  bool stale = false;
};

}  // namespace

unsigned RecordScanThreads(std::size_t records, unsigned processors) {
  return SpreadThreads(records, RecordsPerThread, MostThreads, processors);
}

bool ScanDatabaseSpread(const RecordSearchContext& context, HANDLE database, CEOID databaseId,
                        WideStringView searchText, RecordHitList& hits, DWORD* unreadableCount,
                        unsigned processors) {
  DatabaseStamp stamp;
  if (IsMissingDatabase(database) || !ReadDatabaseStamp(databaseId, stamp) || stamp.records == 0) {
    return ScanDatabase(context, database, databaseId, searchText, hits, nullptr, unreadableCount);
  }
  const ScanThreadsClaim self(1);
  const unsigned threads = RecordScanThreads(stamp.records, processors);
  if (threads <= 1 || ScanThreadsClaim::Running() + (threads - 1) > MostScanThreads) {
    return ScanDatabase(context, database, databaseId, searchText, hits, nullptr, unreadableCount);
  }
  const SearchSwitches switches = CurrentSearchSwitches();
  // The calling thread reads the last stretch: its seek there reads the ids of
  // all the records, which its connection then keeps for the seeks by id of
  // the rows and re-tests after the scan, and the helpers start at the first
  // record, which needs no ids. The last stretch is shorter by what that read
  // costs, so that the threads end at about the same time.
  const std::size_t last = threads - 1;
  const std::size_t helperLength = (stamp.records + stamp.records / IdsReadShare) / threads;
  const auto boundary = [&](std::size_t stretch) {
    const std::size_t at = stretch == threads ? stamp.records : std::min<std::size_t>(stamp.records, stretch * helperLength);
    return static_cast<DWORD>(at);
  };
  const auto stretchOf = [&](std::size_t stretch) {
    return RecordStretch{.first = boundary(stretch), .count = boundary(stretch + 1) - boundary(stretch)};
  };
  std::vector<StretchOutcome> outcomes(threads);
  const auto read = [&](std::size_t stretchIndex, HANDLE handle, bool keepForSeeks, UnitHits& out) {
    StretchOutcome& outcome = outcomes[stretchIndex];
    out.cut = !ScanDatabaseStretch(context, handle, stretchOf(stretchIndex), searchText, switches, keepForSeeks,
                                   out.hits, nullptr, &outcome.unreadable);
  };
  // Unit 0, the calling thread's, is the last stretch; unit u the stretch u - 1.
  std::vector<UnitHits> units = SpreadUnits(threads, threads, [&](std::size_t unit, UnitHits& out) {
    if (unit == 0) return read(last, database, true, out);
    const std::size_t stretch = unit - 1;
    quorix::ObjectStoreSnapshot view;
    DatabaseStamp seen;
    CEOID id = databaseId;
    DatabaseHandle own;
    if (ReadDatabaseStamp(databaseId, seen) && seen == stamp) {
      own = DatabaseHandle(CeOpenDatabase(&id, nullptr, 0, CEDB_AUTOINCREMENT, nullptr));
    }
    if (!own.IsOpen()) {
      outcomes[stretch].stale = true;
      return;
    }
    read(stretch, own.get(), false, out);
  });
  std::rotate(units.begin(), units.begin() + 1, units.end());  // now in store order
  for (std::size_t stretch = 0; stretch < last; ++stretch) {
    if (stretch > 0 && units[stretch - 1].cut) break;
    if (outcomes[stretch].stale) read(stretch, database, true, units[stretch]);
  }

  if (unreadableCount) {
    for (const StretchOutcome& outcome : outcomes) *unreadableCount += outcome.unreadable;
  }
  if (!JoinUnitHits(units, hits)) return false;
  return !hits.empty();
}
