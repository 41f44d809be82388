// One record database's scan spread over a few threads (see record_scan.h).
#include "find/engine/record_scan.h"

#include <memory>
#include <vector>

#include "find/engine/ordered_spread.h"
#include "find/records/record_store.h"

namespace {

// A helper costs a thread, a connection to the store and a read of the
// database's record ids (to seek to its stretch): about what testing a few
// thousand records costs, so a stretch must be longer than that to repay it.
constexpr std::size_t RecordsPerThread = 8192;
// Two threads per scan: the record workers scan at the same time, as the notes
// worker does with threads of its own, and a helper's connection, cache and
// allocations grow its memory map, which every thread of the process waits for
// in the kernel; past two threads a scan of each worker is slower as a whole.
constexpr unsigned MostThreads = 2;
// Before a helper reads its first record, its seek reads the ids of all the
// database's records (the store's seeks to a position work from them): about
// what testing a fifth of the records costs.
constexpr std::size_t HelperSetUpShare = 5;

// What one stretch leaves besides its hits.
struct StretchOutcome {
  std::unique_ptr<RecordDigests> digests;
  DWORD unreadable = 0;
  // Read by a helper from another state of the store: read again by the caller.
  bool stale = false;
};

}  // namespace

unsigned RecordScanThreads(std::size_t records, unsigned processors) {
  return SpreadThreads(records, RecordsPerThread, MostThreads, processors);
}

bool ScanDatabaseSpread(const RecordSearchContext& context, HANDLE database, CEOID databaseId,
                        WideStringView searchText, RecordHitList& hits, RecordDigests* digests,
                        DWORD* unreadableCount, unsigned processors) {
  DatabaseStamp stamp;
  if (IsMissingDatabase(database) || !ReadDatabaseStamp(databaseId, stamp) ||
      RecordScanThreads(stamp.records, processors) <= 1) {
    return ScanDatabase(context, database, databaseId, searchText, hits, digests, unreadableCount);
  }
  const unsigned threads = RecordScanThreads(stamp.records, processors);
  const SearchSwitches switches = CurrentSearchSwitches();
  // The calling thread starts at once; each helper first reads the ids of all
  // records to seek to its stretch. The first stretch is longer by that lead,
  // so that the threads end at about the same time.
  const std::size_t lead = stamp.records / HelperSetUpShare;
  const auto boundary = [&](std::size_t unit) {
    return static_cast<DWORD>(unit == 0 ? 0 : lead + (stamp.records - lead) * unit / threads);
  };
  const auto stretchOf = [&](std::size_t unit) {
    return RecordStretch{.first = boundary(unit), .count = boundary(unit + 1) - boundary(unit)};
  };
  // Each stretch keeps its digests apart, within its share of the budget, and
  // the set takes them over in store order.
  std::vector<StretchOutcome> outcomes(threads);
  const auto read = [&](std::size_t unit, HANDLE handle, bool keepForSeeks, UnitHits& out) {
    StretchOutcome& outcome = outcomes[unit];
    const RecordStretch stretch = stretchOf(unit);
    if (digests) {
      outcome.digests = std::make_unique<RecordDigests>(digests->stamp(), digests->options(),
                                                        digests->budget() / stamp.records * stretch.count);
    }
    out.cut = !ScanDatabaseStretch(context, handle, stretch, searchText, switches, keepForSeeks, out.hits,
                                   outcome.digests.get(), &outcome.unreadable);
  };
  std::vector<UnitHits> units = SpreadUnits(threads, threads, [&](std::size_t unit, UnitHits& out) {
    // The first stretch is the calling thread's, on its handle and in its view.
    if (unit == 0) return read(unit, database, true, out);
    quorix::ObjectStoreSnapshot view;
    DatabaseStamp seen;
    CEOID id = databaseId;
    DatabaseHandle own;
    if (ReadDatabaseStamp(databaseId, seen) && seen == stamp) {
      own = DatabaseHandle(CeOpenDatabase(&id, nullptr, 0, CEDB_AUTOINCREMENT, nullptr));
    }
    if (!own.IsOpen()) {
      outcomes[unit].stale = true;
      return;
    }
    read(unit, own.get(), false, out);
  });
  for (std::size_t unit = 1; unit < units.size(); ++unit) {
    if (units[unit - 1].cut) break;
    if (outcomes[unit].stale) read(unit, database, true, units[unit]);
  }

  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    StretchOutcome& outcome = outcomes[unit];
    if (unreadableCount) *unreadableCount += outcome.unreadable;
    if (!digests || !outcome.digests) continue;
    const RecordDigests::Absorbed moved = digests->Absorb(std::move(*outcome.digests));
    for (RecordHit& hit : units[unit].hits) hit.digest = moved.Where(hit.digest);
  }
  if (!JoinUnitHits(units, hits)) return false;
  return !hits.empty();
}
