// The record database scan spread over threads, against the scan on one thread
// over the same real database: the same hits with the same match flags,
// damaged records stepped over and counted once, a writer's commit after
// the caller's view never seen, and a stop that leaves the hits found before it.
#include "find/engine/record_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "damaged_records.h"
#include "find/engine/ordered_spread.h"
#include "find/records/category_table.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "record_search_test_base.h"

namespace {

using records_test::ScopedSearchOptions;
using records_test::TestDatabase;
using records_test::Values;

// What a hit says.
using HitSummary = std::tuple<CEOID, DWORD, LONG>;
std::vector<HitSummary> Summaries(const RecordHitList& hits) {
  std::vector<HitSummary> out;
  for (const RecordHit& hit : hits) out.emplace_back(hit.recordId, hit.matchFlags, hit.recurring);
  return out;
}

// A contacts database large enough to be spread, of every kind of match.
class SpreadScanTest : public records_test::RecordSearchTestBase {
 protected:
  static constexpr int kRecords = 3 * 8192;
  static constexpr unsigned kProcessors = 4;

  SpreadScanTest() {
    quorix::ObjectStoreBatch batch;
    for (int i = 0; i < kRecords; ++i) {
      const WideString number = Utf8ToWide(std::to_string(i));
      Values values;
      switch (i % 7) {
        case 0:
          values.Text(PropertyId::FileAs, u"Ann " + number);
          break;
        case 1:
          values.Text(PropertyId::FileAs, u"Bob " + number).Text(PropertyId::Company, u"Annex Ltd");
          break;
        case 2:
          values.Text(PropertyId::FileAs, u"Cy " + number).Blob(PropertyId::Categories, {4, 0, 0, 0});  // Holidays
          break;
        case 3:
          values.Text(PropertyId::FileAs, u"Dora " + number).TextBlob(PropertyId::Notes, "met ann at the hotel");
          break;
        case 4:
          values.Text(PropertyId::FileAs, u"\u00c5sa Holm " + number);  // a wide text
          break;
        default:
          values.Text(PropertyId::FileAs, u"Eve " + number);
          break;
      }
      ids_.push_back(store_.Add(values));
    }
    EXPECT_TRUE(batch.Commit());
    database_ = OpenDatabaseByName(u"Contacts Database", 0, true, &databaseId_);
  }
  ~SpreadScanTest() override { categories_.Close(); }

  struct Scan {
    bool found = false;
    RecordHitList hits;
    DWORD unreadable = 0;
  };
  Scan OneThread(WideStringView typed) {
    Scan scan;
    scan.found =
        ScanDatabase(context_, database_.get(), databaseId_, Folded(typed), scan.hits, nullptr, &scan.unreadable);
    return scan;
  }
  Scan Spread(WideStringView typed) {
    Scan scan;
    scan.found = ScanDatabaseSpread(context_, database_.get(), databaseId_, Folded(typed), scan.hits,
                                    &scan.unreadable, kProcessors);
    return scan;
  }

  std::vector<CEOID> ids_;
  DatabaseHandle database_;
  CEOID databaseId_ = 0;
};

}  // namespace

TEST(RecordScanThreads, GrowWithTheRecordsUpToTwoAndTheProcessors) {
  struct Case {
    std::size_t records;
    unsigned processors;
    unsigned threads;
  };
  for (const Case& c : {Case{0, 8, 1}, Case{3000, 8, 1}, Case{8191, 8, 1}, Case{16384, 8, 2}, Case{65535, 8, 2},
                        Case{65535, 1, 1}, Case{65535, 0, 1}, Case{65535, 2, 2}}) {
    EXPECT_EQ(RecordScanThreads(c.records, c.processors), c.threads) << c.records << " records, " << c.processors
                                                                     << " processors";
  }
}

// A scan's helpers count while they run, beside what other scans claimed.
TEST(ScanThreadsClaim, CountsTheThreadsOfEveryScanWhileItRuns) {
  const unsigned before = ScanThreadsClaim::Running();
  {
    const ScanThreadsClaim other(3);
    EXPECT_EQ(ScanThreadsClaim::Running(), before + 3);
    std::atomic<unsigned> seen{0};
    std::vector<UnitHits> units = SpreadUnits(2, 2, [&](std::size_t, UnitHits&) {
      unsigned now = ScanThreadsClaim::Running();
      for (unsigned was = seen.load(); now > was && !seen.compare_exchange_weak(was, now);) {
      }
    });
    EXPECT_EQ(units.size(), 2u);
    EXPECT_EQ(seen.load(), before + 3 + 1);  // the one helper
  }
  EXPECT_EQ(ScanThreadsClaim::Running(), before);
}

TEST_F(SpreadScanTest, FindsTheHitsOneThreadFindsInStoreOrder) {
  ASSERT_GT(RecordScanThreads(kRecords, kProcessors), 1u);
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // Text in a name or a company, category names, notes, every record, none.
  for (const char16_t* typed : {u"ann", u"annex", u"holi", u"hotel", u"\u00e5sa", u"e", u"zzz"}) {
    const Scan one = OneThread(typed);
    const Scan spread = Spread(typed);
    EXPECT_EQ(spread.found, one.found) << WideToUtf8(typed);
    EXPECT_TRUE(Summaries(spread.hits) == Summaries(one.hits))
        << WideToUtf8(typed) << ": " << spread.hits.size() << " hits spread, " << one.hits.size() << " on one thread";
    EXPECT_EQ(spread.unreadable, 0u);
  }
  // Flags from each kind of match, so that a merge that loses one shows.
  const Scan ann = Spread(u"ann");
  ASSERT_FALSE(ann.hits.empty());
  EXPECT_EQ(ann.hits.front().matchFlags, MatchText);
  EXPECT_EQ(Spread(u"holi").hits.front().matchFlags, MatchCategories);
  EXPECT_EQ(Spread(u"hotel").hits.front().matchFlags, MatchNotes);
}

// The rows of a find seek every hit by id on the worker's handle: the hits the
// worker's own thread found come from the records it kept, the others from
// the store, and each seek lands on its record.
TEST_F(SpreadScanTest, EveryHitCanBeSoughtAndReadOnTheCallersHandle) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const Scan spread = Spread(u"ann");
  ASSERT_GT(spread.hits.size(), 1000u);
  for (const RecordHit& hit : spread.hits) {
    ASSERT_TRUE(SeekRecord(database_.get(), hit.recordId)) << hit.recordId;
    const CurrentRecord read = ReadCurrentRecord(database_.get());
    ASSERT_TRUE(read) << hit.recordId;
    EXPECT_EQ(read.id, hit.recordId);
  }
  quorix::ForgetKeptRecords();
}

// Damaged records all through the database, wherever its stretches meet, the
// first and the last among them.
TEST_F(SpreadScanTest, DamagedRecordsAreSteppedOverAndCountedOnce) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  std::vector<CEOID> damaged;
  for (int i = 0; i < kRecords; i += 3) damaged.push_back(ids_[i]);
  damaged.push_back(ids_[kRecords - 1]);
  records_test::DamageRecords(device_.path(), damaged);

  for (const char16_t* typed : {u"ann", u"holi", u"zzz"}) {
    const Scan one = OneThread(typed);
    const Scan spread = Spread(typed);
    EXPECT_EQ(one.unreadable, damaged.size());
    EXPECT_EQ(spread.unreadable, damaged.size()) << WideToUtf8(typed);
    EXPECT_EQ(spread.found, one.found);
    EXPECT_TRUE(Summaries(spread.hits) == Summaries(one.hits))
        << WideToUtf8(typed) << ": " << spread.hits.size() << " hits spread, " << one.hits.size() << " on one thread";
  }
}

// The caller scans inside its request's view; another writer commits after that
// view began and before the helpers start theirs. Deleting records near the
// start moves every later record to another position, and renaming and adding
// change what matches: a stretch read from the new state would show either.
TEST_F(SpreadScanTest, AWriterCommittingAfterTheCallersViewBeganIsNotSeen) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  Scan before;
  Scan spread;
  {
    quorix::ObjectStoreSnapshot view;
    before = OneThread(u"ann");
    std::thread writer([&] {
      CEOID id = databaseId_;
      HANDLE handle = CeOpenDatabase(&id, nullptr, 0, 0, nullptr);
      ASSERT_NE(handle, INVALID_HANDLE_VALUE);
      for (int i = 0; i < 600; i += 3) EXPECT_TRUE(CeDeleteRecord(handle, ids_[i]));
      Values renamed;
      renamed.Text(PropertyId::FileAs, u"Renamed");
      for (int i = kRecords / 2; i < kRecords; i += 5) {
        EXPECT_EQ(CeWriteRecordProps(handle, ids_[i], 1, renamed.Get().data()), ids_[i]);
      }
      Values added;
      added.Text(PropertyId::FileAs, u"Ann Added");
      for (int i = 0; i < 50; ++i) EXPECT_NE(CeWriteRecordProps(handle, 0, 1, added.Get().data()), 0u);
      CloseHandle(handle);
    });
    writer.join();
    spread = Spread(u"ann");
  }
  EXPECT_TRUE(Summaries(spread.hits) == Summaries(before.hits))
      << spread.hits.size() << " hits spread, " << before.hits.size() << " before the writer";

  // The commit did change the answer: a scan that begins now sees it, spread or not.
  const Scan after = OneThread(u"ann");
  EXPECT_FALSE(Summaries(after.hits) == Summaries(before.hits));
  EXPECT_TRUE(Summaries(Spread(u"ann").hits) == Summaries(after.hits));
}

// A stop before the scan finds nothing; a stop while the threads read leaves
// the start of the full result, in store order, and a false answer.
TEST_F(SpreadScanTest, AStopEndsEveryThreadAndKeepsTheHitsBeforeIt) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const std::vector<HitSummary> full = Summaries(OneThread(u"ann").hits);

  cancelled_ = 1;
  const Scan stopped = Spread(u"ann");
  EXPECT_FALSE(stopped.found);
  EXPECT_TRUE(stopped.hits.empty());

  bool cutShort = false;
  for (const auto delay : {std::chrono::microseconds(0), std::chrono::microseconds(500), std::chrono::microseconds(2000)}) {
    cancelled_ = 0;
    Scan scan;
    std::thread scanning([&] { scan = Spread(u"ann"); });
    std::this_thread::sleep_for(delay);
    cancelled_ = 1;
    scanning.join();
    const std::vector<HitSummary> found = Summaries(scan.hits);
    ASSERT_LE(found.size(), full.size());
    EXPECT_TRUE(std::equal(found.begin(), found.end(), full.begin())) << "not the start of the full result";
    if (scan.found) {
      EXPECT_EQ(found.size(), full.size());
    } else {
      cutShort = true;
      EXPECT_LT(found.size(), full.size());
    }
  }
  EXPECT_TRUE(cutShort) << "no stop landed while the threads were reading";
  cancelled_ = 0;
}
