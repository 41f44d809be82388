// UpdateLevels: which texts cost a full scan, which only re-test the previous
// level's hits, which cost nothing, and what the cache holds afterwards.
#include <gtest/gtest.h>

#include "find/engine/level_cache.h"
#include "find/engine/search_cancelled.h"
#include "memory_store.h"

namespace engine_test {
namespace {

// Record ids:                1      2      3       4      5
const std::vector<WideString> kStore = Texts({"abc", "abd", "zabc", "xyz", "ab"});

struct Update {
  const char* text;
  bool final;
};

struct ExpectedLevel {
  const char* text;
  bool scanned;
  std::vector<CEOID> hits;
};

// The updates run in order on one cache; calls is the whole sequence the matcher must get over all
// of them, and cache the levels left after the last.
struct LevelCase {
  const char* name;
  std::vector<Update> updates;
  std::vector<MatcherCall> calls;
  std::vector<ExpectedLevel> cache;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

std::vector<CEOID> HitIds(const SearchLevel& level) {
  std::vector<CEOID> ids;
  for (const RecordHit& hit : level.hits) ids.push_back(hit.recordId);
  return ids;
}

// The expected ids follow from kStore: "ab" occurs in records 1, 2, 3 and 5, so going on to "abc"
// re-tests those four and keeps 1 and 3, while record 4 is not asked. A level with scanned true
// and no hits, such as "qq", is known to be empty, so longer texts need no matcher call; "a" with
// scanned false has just not been searched.
const LevelCase kCases[] = {
    {"TypingThenFind",
     {{"a", false}, {"ab", false}, {"abc", false}, {"abc", true}},
     // One character is not scanned; the level after it is scanned without the
     // refresh; the next one re-tests; the find finds the level ready.
     {ScanCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2), RecheckCall("abc", 3), RecheckCall("abc", 5)},
     {{"a", false, {}}, {"ab", true, {1, 2, 3, 5}}, {"abc", true, {1, 3}}}},
    {"BackspaceToACachedLevel",
     {{"a", false}, {"ab", false}, {"abc", false}, {"ab", false}, {"ab", true}},
     {ScanCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2), RecheckCall("abc", 3), RecheckCall("abc", 5)},
     {{"a", false, {}}, {"ab", true, {1, 2, 3, 5}}}},
    {"ReplacingTheTextScansAtOnceEvenForOneCharacter",
     {{"a", false}, {"ab", false}, {"abc", false}, {"x", false}},
     {ScanCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2), RecheckCall("abc", 3), RecheckCall("abc", 5),
      ScanFreshCall("x")},
     {{"x", true, {4}}}},
    {"ChangingTheLastCharacterKeepsTheCommonLevels",
     {{"a", false}, {"ab", false}, {"abc", false}, {"abd", false}},
     {ScanCall("ab"), RecheckCall("abc", 1), RecheckCall("abc", 2), RecheckCall("abc", 3), RecheckCall("abc", 5),
      RecheckCall("abd", 1), RecheckCall("abd", 2), RecheckCall("abd", 3), RecheckCall("abd", 5)},
     {{"a", false, {}}, {"ab", true, {1, 2, 3, 5}}, {"abd", true, {2}}}},
    {"FindFromTheHistoryWithAnEmptyCache",
     {{"a", true}},
     {ScanFreshCall("a")},
     {{"a", true, {1, 2, 3, 5}}}},
    {"FindWithTheOneCharacterTyped",
     {{"z", false}, {"z", true}},
     {ScanFreshCall("z")},
     {{"z", true, {3, 4}}}},
    {"TwoCharactersIntoAnEmptyCacheAreScannedAtOnce",
     {{"xy", false}},
     {ScanFreshCall("xy")},
     {{"xy", true, {4}}}},
    {"LevelsAfterAnEmptyLevelAreScannedEmpty",
     {{"qq", false}, {"qqr", false}, {"qqrs", false}, {"qqrs", true}},
     {ScanFreshCall("qq")},
     {{"qq", true, {}}, {"qqr", true, {}}, {"qqrs", true, {}}}},
    {"AnEmptyTextLeavesTheCacheAlone",
     {{"ab", false}, {"", false}},
     {ScanFreshCall("ab")},
     {{"ab", true, {1, 2, 3, 5}}}},
};

// The stop flag outlives a test, so it is cleared on both sides: a test that leaves it set would
// otherwise stop the searches of the next.
class UpdateLevelsTest : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override { SetSearchCancelled(false); }
  void TearDown() override { SetSearchCancelled(false); }
};

TEST_P(UpdateLevelsTest, CallsTheMatcherAsLittleAsTheLevelsAllow) {
  const LevelCase& c = GetParam();
  MemoryStoreMatcher matcher(kStore);
  LevelCache cache;
  for (const Update& update : c.updates) UpdateLevels(cache, matcher, Utf8ToWide(update.text), update.final);

  // Compares the full sequence, so an extra, missing or reordered call fails even when the hits
  // come out right.
  EXPECT_EQ(matcher.Calls(), c.calls);
  // Has to end the test on a mismatch, because the loop indexes c.cache by the size of the real
  // cache.
  ASSERT_EQ(cache.size(), c.cache.size());
  for (std::size_t i = 0; i < cache.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    EXPECT_EQ(cache[i].text, Utf8ToWide(c.cache[i].text));
    EXPECT_EQ(cache[i].scanned, c.cache[i].scanned);
    EXPECT_EQ(HitIds(cache[i]), c.cache[i].hits);
  }
}

// The case name becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateLevelsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// Takes over only the clearing of the stop flag. Its tests are TEST_F and have no parameter, so
// GetParam cannot be used in them.
class UpdateLevelsStopTest : public UpdateLevelsTest {};

TEST_F(UpdateLevelsStopTest, NothingHappensWhileStopped) {
  MemoryStoreMatcher matcher(kStore);
  LevelCache cache;
  SetSearchCancelled(true);
  UpdateLevels(cache, matcher, u"ab", true);
  EXPECT_TRUE(cache.empty());
  EXPECT_TRUE(matcher.Calls().empty());
}

TEST_F(UpdateLevelsStopTest, AStopDuringAFullScanEndsItAtTheNextItem) {
  MemoryStoreMatcher matcher(kStore);
  matcher.beforeItem = [](std::size_t item) {
    // The matcher calls this hook before it reads the stop flag, so item 2 itself goes untested:
    // record 3, "zabc", contains "ab" but stays out of the hits.
    if (item == 2) SetSearchCancelled(true);
  };
  LevelCache cache;
  UpdateLevels(cache, matcher, u"ab", true);

  ASSERT_EQ(cache.size(), 1u);
  // The first two items were tested before the stop; the rest never were.
  EXPECT_EQ(HitIds(cache[0]), (std::vector<CEOID>{1, 2}));

  // While the stop stands, a longer text changes nothing.
  UpdateLevels(cache, matcher, u"abc", false);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(matcher.Calls(), (std::vector<MatcherCall>{ScanFreshCall("ab")}));
}

TEST_F(UpdateLevelsStopTest, AStopDuringReTestsLeavesTheNewLevelUnscanned) {
  MemoryStoreMatcher matcher(kStore);
  LevelCache cache;
  // Runs unstopped, so that a level with the hits 1, 2, 3 and 5 is there to narrow.
  UpdateLevels(cache, matcher, u"ab", false);
  matcher.beforeRecheck = [](std::size_t recheck) {
    if (recheck == 1) SetSearchCancelled(true);  // during the second re-test
  };
  UpdateLevels(cache, matcher, u"abc", false);

  ASSERT_EQ(cache.size(), 2u);
  // The list {1} is incomplete, since record 3 would match "abc" too; scanned false keeps it from
  // passing for a finished level.
  EXPECT_FALSE(cache[1].scanned);
  EXPECT_EQ(HitIds(cache[1]), (std::vector<CEOID>{1}));
  // The re-test of record 2 is in the list because the matcher logs a call even when the stop is
  // set during it; 3 and 5 are not asked.
  EXPECT_EQ(matcher.Calls(), (std::vector<MatcherCall>{ScanFreshCall("ab"), RecheckCall("abc", 1),
                                                        RecheckCall("abc", 2)}));
}

}  // namespace
}  // namespace engine_test
