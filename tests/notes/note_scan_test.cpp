// The notes scan on several threads: how many threads a scan takes, every note
// tested exactly once with its hits gathered in list order, helpers at the
// caller's priority, a failing test reported on the calling thread; and over a
// real device tree with subfolders and a storage card, the same hits in the same
// order as one thread testing each note, each hit holding its note open (shared
// for reading only) and every other note closed again. The re-tests of a
// narrowing level, shared out the same way, keep the answers and the order of
// one thread re-testing hit after hit, also when notes change between keystrokes,
// and a stop leaves a leading part of the hits; dropped levels close the notes
// no older level holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "find/engine/level_cache.h"
#include "find/engine/note_files.h"
#include "find/engine/notes_match.h"
#include "find/engine/notes_scan.h"
#include "find/engine/search_cancelled.h"
#include "note_device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "test_store.h"

namespace {

using notes_test::TypedNote;
using notes_test::WritableNow;
using records_test::ScopedSearchOptions;

TEST(NoteScanThreads, GrowWithTheNotesUpToFourAndTheProcessors) {
  struct Case {
    std::size_t notes;
    unsigned processors;
    unsigned threads;
  };
  const Case cases[] = {
      {0, 8, 1},    {1, 8, 1},    {511, 8, 1},     {512, 8, 2},  {767, 8, 2},
      {768, 8, 3},  {1024, 8, 4}, {100000, 8, 4},  {100000, 4, 4}, {100000, 3, 3},
      {100000, 2, 2}, {100000, 1, 1}, {100000, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteScanThreads(c.notes, c.processors), c.threads) << c.notes << " notes, " << c.processors << " processors";
  }
}

// What the tests of one scan saw: which indexes were tested how often, on which
// threads, and how many tests ran at once at most.
struct Seen {
  std::mutex lock;
  std::vector<int> tested;  // under lock
  std::set<std::thread::id> threads;  // under lock
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};

  explicit Seen(std::size_t count) : tested(count, 0) {}
  void Enter(std::size_t i) {
    const int now = running.fetch_add(1) + 1;
    for (int most = mostRunning.load(); now > most && !mostRunning.compare_exchange_weak(most, now);) {
    }
    std::lock_guard guard(lock);
    ++tested[i];
    threads.insert(std::this_thread::get_id());
  }
  void Leave() { running.fetch_sub(1); }

  // Waits (5 s at most) until tests have run on two threads.
  void AwaitASecondThread() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard guard(lock);
        if (threads.size() > 1) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// Every third index is a hit, carrying its index so that the order can be read back.
bool EveryThird(Seen& seen, std::size_t i, RecordHit& hit) {
  seen.Enter(i);
  const bool found = i % 3 == 0;
  if (found) hit.recordId = static_cast<CEOID>(i + 1);
  seen.Leave();
  return found;
}

TEST(NoteScan, EveryNoteIsTestedOnceAndTheHitsKeepTheListOrder) {
  const unsigned processors = std::thread::hardware_concurrency();
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{512},
                                  std::size_t{1031}, std::size_t{5000}}) {
    SCOPED_TRACE(std::to_string(count) + " notes");
    Seen seen(count);
    RecordHitList hits(1);  // a hit already there stays first
    hits[0].recordId = 999999;
    const unsigned threads = NoteScanThreads(count, processors);
    // Tests this quick could all be done before a helper has started; the first
    // one waits until another thread joins in, which only a shared scan lets happen.
    ScanNotesInOrder(
        count,
        [&](std::size_t i, RecordHit& hit) {
          const bool found = EveryThird(seen, i, hit);
          if (i == 0 && threads > 1) seen.AwaitASecondThread();
          return found;
        },
        hits);

    EXPECT_EQ(std::count(seen.tested.begin(), seen.tested.end(), 1), static_cast<std::ptrdiff_t>(count));
    ASSERT_EQ(hits.size(), 1 + (count + 2) / 3);
    EXPECT_EQ(hits[0].recordId, 999999u);
    for (std::size_t h = 1; h < hits.size(); ++h) EXPECT_EQ(hits[h].recordId, 3 * (h - 1) + 1) << "hit " << h;
    EXPECT_LE(seen.threads.size(), threads);
    EXPECT_LE(seen.mostRunning.load(), static_cast<int>(threads));
    if (threads > 1) {
      EXPECT_GT(seen.threads.size(), 1u) << "a scan this large is shared out";
    }
    EXPECT_EQ(seen.running.load(), 0) << "no test runs once the scan has returned";
  }
}

// A stop polled before each test: no test starts once it answers true, and the
// hits kept are those of the indexes before the first one left untested.
TEST(NoteScan, AStopEndsTheTestsAndKeepsALeadingPartOfTheHits) {
  constexpr std::size_t count = 5000;
  for (const int stopAfter : {0, 1, 700, 2500}) {
    SCOPED_TRACE(std::to_string(stopAfter) + " tests before the stop");
    Seen seen(count);
    std::atomic<int> asked{0};
    RecordHitList hits;
    const bool complete = ScanNotesInOrder(
        count, [&](std::size_t i, RecordHit& hit) { return EveryThird(seen, i, hit); }, hits,
        [&] { return asked.fetch_add(1) >= stopAfter; });
    EXPECT_FALSE(complete);
    EXPECT_EQ(std::count(seen.tested.begin(), seen.tested.end(), 2), 0) << "no note is tested twice";
    const auto firstUntested = std::find(seen.tested.begin(), seen.tested.end(), 0);
    ASSERT_NE(firstUntested, seen.tested.end());
    const std::size_t leading = static_cast<std::size_t>(firstUntested - seen.tested.begin());
    EXPECT_LE(leading, static_cast<std::size_t>(stopAfter));
    ASSERT_LE(hits.size(), (leading + 2) / 3);
    for (std::size_t h = 0; h < hits.size(); ++h) EXPECT_EQ(hits[h].recordId, 3 * h + 1) << "hit " << h;
  }
  // A stop that never comes lets every test run.
  Seen seen(count);
  RecordHitList hits;
  EXPECT_TRUE(ScanNotesInOrder(
      count, [&](std::size_t i, RecordHit& hit) { return EveryThird(seen, i, hit); }, hits, [] { return false; }));
  EXPECT_EQ(hits.size(), (count + 2) / 3);
}

// The notes worker runs below normal priority; the threads helping its scan must
// not run above it.
TEST(NoteScan, HelpersRunAtTheCallersPriority) {
  std::mutex lock;
  std::set<int> priorities;
  std::thread worker([&] {
    ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    RecordHitList hits;
    ScanNotesInOrder(
        4096,
        [&](std::size_t, RecordHit&) {
          const int priority = GetThreadPriority(GetCurrentThread());
          std::lock_guard guard(lock);
          priorities.insert(priority);
          return false;
        },
        hits);
  });
  worker.join();
  EXPECT_EQ(priorities, std::set<int>{THREAD_PRIORITY_BELOW_NORMAL});
}

// A test that cannot get memory ends its thread's share; the others end theirs,
// and the failure reaches the caller once no test runs any more.
TEST(NoteScan, AFailingTestIsThrownOnTheCallingThreadAfterTheOthersEnd) {
  constexpr std::size_t count = 4096;
  Seen seen(count);
  RecordHitList hits;
  EXPECT_THROW(ScanNotesInOrder(
                   count,
                   [&](std::size_t i, RecordHit& hit) {
                     if (i == 1500) throw std::bad_alloc();
                     return EveryThird(seen, i, hit);
                   },
                   hits),
               std::bad_alloc);
  EXPECT_EQ(seen.running.load(), 0);
  EXPECT_TRUE(hits.empty()) << "a failed scan adds no hits";
}

// Enough notes for a scan on four threads, spread over subfolders and a storage
// card: titles and contents that hold the search text or not, empty notes, a
// folder named like a note (it cannot be opened, so only its title can match).
class NotesScanOverADevice : public notes_test::NoteDevice {
 protected:
  void SetUp() override {
    NoteDevice::SetUp();
    const char* const folders[] = {"\\My Documents\\", "\\My Documents\\Work\\", "\\My Documents\\Work\\Old\\",
                                   "\\Storage Card\\My Documents\\"};
    for (int i = 0; i < 1200; ++i) {
      const std::string folder = folders[i % 4];
      const std::string title = (i % 7 == 0 ? "Plan " : "Memo ") + std::to_string(i);
      const std::u16string content = i % 5 == 0 ? u"the plan for today" : (i % 11 == 0 ? u"" : u"nothing here");
      WriteNote(Utf8ToWide(folder + title + ".pwi"), i % 11 == 0 ? std::string() : TypedNote(content));
    }
    notes_test::WriteHostFile(device_.fs() / "My Documents" / "Work" / "Plan box.pwi" / "inside.txt", "x");
    notes_test::WriteHostFile(device_.fs() / "Storage Card" / "My Documents" / "Box of plans.pwi" / "inside.txt", "x");
    CollectAllNoteFiles(notes_);
  }

  // The hits one thread testing every note in list order finds.
  std::vector<const WideString*> OneByOne(const WideString& text) const {
    std::vector<const WideString*> paths;
    for (const WideString& path : notes_) {
      if (MatchNote(text, path, nullptr, nullptr)) paths.push_back(&path);
    }
    return paths;
  }

  static bool IsFolder(const WideString& path) {
    return path.ends_with(u"\\Plan box.pwi") || path.ends_with(u"\\Box of plans.pwi");
  }

  // Rewrites a note on the host side, as another program on the device would
  // (a hit's shared open keeps this layer's writers out, not the host's).
  void Rewrite(const WideString& path, std::u16string_view content) const {
    WriteNote(path, TypedNote(content));
  }

  NoteFileList notes_;
};

TEST_F(NotesScanOverADevice, HitsAreThoseOfOneThreadInListOrderAndHoldTheirNotes) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  ASSERT_EQ(notes_.size(), 1202u);
  ASSERT_EQ(NoteScanThreads(notes_.size(), 8), 4u);
  NotesMatcherOps ops(notes_);

  struct Case {
    const char16_t* text;
    std::size_t hits;  // as one thread finds them
  };
  // "plan": 172 titles, 187 contents more and both folders; "nothing": every
  // note neither empty nor holding the plan; "box": the two folders alone.
  const Case cases[] = {{u"plan", 361}, {u"nothing", 872}, {u"box", 2}, {u"zqxj", 0}};
  for (const auto& [text, hits] : cases) {
    SCOPED_TRACE(WideToUtf8(text));
    const std::vector<const WideString*> expected = OneByOne(text);
    ASSERT_EQ(expected.size(), hits);
    std::set<const WideString*> held;
    {
      SearchLevel level{text, false, {}, {}};
      ops.ScanFresh(level, true);
      EXPECT_TRUE(level.scanned);
      std::vector<const WideString*> found;
      for (const RecordHit& hit : level.hits) {
        found.push_back(hit.notePath);
        ASSERT_NE(hit.noteFile, nullptr);
        held.insert(hit.notePath);
      }
      EXPECT_EQ(found, expected);  // the list's own strings, in list order

      for (const RecordHit& hit : level.hits) {
        // The folders named like notes match by their titles and hold a failed open.
        EXPECT_EQ(hit.noteFile->IsOpen(), !IsFolder(*hit.notePath)) << WideToUtf8(*hit.notePath);
      }
      // Sharing: a note a hit holds cannot be opened for writing meanwhile; the
      // notes the scan tested and let go can.
      for (std::size_t i = 0; i < notes_.size(); i += 37) {
        if (IsFolder(notes_[i])) continue;
        EXPECT_EQ(WritableNow(notes_[i]), !held.count(&notes_[i])) << WideToUtf8(notes_[i]);
      }
    }
    // The level is gone: every note is closed again.
    for (const WideString* path : held) {
      if (IsFolder(*path)) continue;
      EXPECT_TRUE(WritableNow(*path)) << WideToUtf8(*path);
    }
  }
}

// Typing on: each keystroke re-tests the last level's hits on several threads.
// The answers and their order are those of one thread re-testing hit after hit
// (the layer's one-by-one re-test), while notes change between keystrokes: a hit
// whose note lost the text drops out, one whose note still holds it stays, and
// each kept hit is the earlier one, holding the same open note.
TEST_F(NotesScanOverADevice, ReTestsOnSeveralThreadsKeepTheAnswersAndOrderOfOneThread) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  NotesMatcherOps ops(notes_);
  struct Keystroke {
    const char16_t* text;
    int rewriteEvery;          // before this keystroke, every such note's content is replaced
    const char16_t* content;   // by this
  };
  // "e" is in every content and in the "Memo" titles: nearly every note is a hit.
  const Keystroke keystrokes[] = {
      {u"he", 0, u""},
      {u"her", 3, u"elsewhere"},
      {u"here", 4, u"here is the plan"},
      {u"here ", 0, u""},
  };
  SearchLevel first{u"e", false, {}, {}};
  ops.ScanFresh(first, false);
  ASSERT_GT(first.hits.size(), 1000u);
  std::vector<SearchLevel> levels;
  levels.push_back(std::move(first));
  for (const Keystroke& keystroke : keystrokes) {
    SCOPED_TRACE(WideToUtf8(keystroke.text));
    if (keystroke.rewriteEvery) {
      for (std::size_t i = 0; i < notes_.size(); i += keystroke.rewriteEvery) {
        if (!IsFolder(notes_[i])) Rewrite(notes_[i], keystroke.content);
      }
    }
    const SearchLevel& previous = levels.back();
    SearchLevel shared{keystroke.text, false, {}, {}};
    SearchLevel oneByOne{keystroke.text, false, {}, {}};
    ASSERT_TRUE(ops.MatcherOps::RecheckHits(previous, oneByOne));
    ASSERT_TRUE(ops.RecheckHits(previous, shared));
    ASSERT_EQ(shared.hits.size(), oneByOne.hits.size());
    for (std::size_t h = 0; h < shared.hits.size(); ++h) {
      EXPECT_EQ(shared.hits[h].notePath, oneByOne.hits[h].notePath) << "hit " << h;
      EXPECT_EQ(shared.hits[h].noteFile, oneByOne.hits[h].noteFile) << "hit " << h;
    }
    // Kept hits are earlier ones, in their order; the dropped ones no longer hold the text.
    std::size_t next = 0;
    for (const RecordHit& earlier : previous.hits) {
      const bool kept = next < shared.hits.size() && shared.hits[next].notePath == earlier.notePath;
      if (kept) ++next;
      EXPECT_EQ(kept, MatchNote(keystroke.text, *earlier.notePath, nullptr, nullptr)) << WideToUtf8(*earlier.notePath);
    }
    EXPECT_EQ(next, shared.hits.size());
    levels.push_back(std::move(shared));
  }
  // The rewrites told: "here " is in the notes rewritten last and no other.
  EXPECT_FALSE(levels.back().hits.empty());
  for (const RecordHit& hit : levels.back().hits) {
    const std::size_t i = static_cast<std::size_t>(hit.notePath - notes_.data());
    EXPECT_EQ(i % 4, 0u) << WideToUtf8(*hit.notePath);
  }
}

// A stop before the re-tests re-tests nothing and says so (a stop part way
// through is the shared scan's own case above).
TEST_F(NotesScanOverADevice, AStopBeforeTheReTestsIsReported) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  NotesMatcherOps ops(notes_);
  SearchLevel previous{u"e", false, {}, {}};
  ops.ScanFresh(previous, false);
  ASSERT_GT(previous.hits.size(), 1000u);

  SetSearchCancelled(true);
  SearchLevel stopped{u"he", false, {}, {}};
  const bool complete = ops.RecheckHits(previous, stopped);
  SetSearchCancelled(false);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(stopped.hits.empty()) << "a stop set before the first hit re-tests nothing";
}

// Dropping levels: a level whose notes an older level holds too closes none of
// them; the last level holding a note closes it (on several threads, for this
// many), and every note can be written again once the cache is empty.
TEST_F(NotesScanOverADevice, DroppedLevelsCloseTheNotesNoOlderLevelHolds) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  NotesMatcherOps ops(notes_);
  const auto heldNotes = [](const SearchLevel& level) {
    std::vector<const WideString*> paths;
    for (const RecordHit& hit : level.hits) paths.push_back(hit.notePath);
    return paths;
  };
  LevelCache cache;
  UpdateLevels(cache, ops, u"no", true);
  UpdateLevels(cache, ops, u"not", false);
  ASSERT_EQ(cache.size(), 2u);
  const std::vector<const WideString*> held = heldNotes(cache.front());
  ASSERT_GT(held.size(), 800u);
  ASSERT_EQ(heldNotes(cache.back()), held) << "every note holding \"no\" here holds \"not\"";

  // "noz" drops "not" and re-tests the hits of "no", keeping none.
  UpdateLevels(cache, ops, u"noz", false);
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_TRUE(cache.back().hits.empty());
  for (std::size_t h = 0; h < held.size(); h += 7) EXPECT_FALSE(WritableNow(*held[h])) << WideToUtf8(*held[h]);

  DropLevels(cache, ops, 2);  // past the end: nothing goes
  ASSERT_EQ(cache.size(), 2u);
  DropLevels(cache, ops, 0);
  EXPECT_TRUE(cache.empty());
  for (const WideString* path : held) EXPECT_TRUE(WritableNow(*path)) << WideToUtf8(*path);
}

}  // namespace
