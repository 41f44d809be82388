// The find options record: its defaults, the rules of the search history, and
// its load and save through the find tool's registry key on a real device.
#include "find/settings/find_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "find/settings/app_registry.h"
#include "platform/registry.h"
#include "temp_device.h"

namespace {

// The list runs from the newest text to the oldest, so the expected lists below read in the
// reverse of the order in which the texts were added.
std::vector<WideString> Texts(const FindOptions& options) { return options.history.Texts(); }

TEST(FindOptions, StartsWithFieldsOnlyAndCaseIgnored) {
  FindOptions options;
  EXPECT_EQ(options.searchType, 1u);
  EXPECT_EQ(options.searchCase, 0u);
  EXPECT_TRUE(options.currentText.empty());
  EXPECT_TRUE(options.history.Empty());
  // Comparing addresses rather than values shows that both calls return one shared object. Two
  // separate objects holding equal defaults would fail here.
  EXPECT_EQ(&GlobalFindOptions(), &GlobalFindOptions());
}

TEST(FindOptions, SearchingTheSameTextTwiceKeepsItOnceAtTheFront) {
  FindOptions options;
  options.AddText(u"milk");
  options.AddText(u"bread");
  options.AddText(u"bread");
  EXPECT_EQ(Texts(options), (std::vector<WideString>{u"bread", u"milk"}));
  EXPECT_EQ(options.currentText, u"bread");
}

TEST(FindOptions, AnEleventhTextDropsTheOldest) {
  FindOptions options;
  // The names are one digit long, t0 to t9, so the loop must not go past ten: u'0' + 10 is a
  // colon, not a digit.
  for (int i = 0; i < 10; ++i) options.AddText(u"t" + WideString(1, static_cast<WCHAR>(u'0' + i)));
  ASSERT_EQ(options.history.Size(), 10u);
  options.AddText(u"new");
  ASSERT_EQ(options.history.Size(), 10u);
  EXPECT_EQ(options.history[0], u"new");
  // After ten adds t9 stands at index 0, t1 at 8 and t0 at 9. The new text pushes t1 to 9 and t0
  // out.
  EXPECT_EQ(options.history[9], u"t1");  // the former ninth
  const std::vector<WideString> texts = Texts(options);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"t0"), 0);
}

TEST(FindOptions, ASearchedEntryMovesToTheFrontAndTheOthersKeepTheirOrder) {
  FindOptions options;
  for (const char16_t* text : {u"e", u"d", u"c", u"b", u"a"}) options.AddText(text);
  // The first text added has sunk to index 4 by now. Moving it to the front shifts a, b, c and d
  // down by one place, and the size stays five.
  options.AddText(u"e");  // the fifth entry
  EXPECT_EQ(Texts(options), (std::vector<WideString>{u"e", u"a", u"b", u"c", u"d"}));
}

TEST(FindOptions, TextsDifferingInCaseAreTwoEntriesAndEmptyTextsAreNotKept) {
  FindOptions options;
  options.AddText(u"Milk");
  options.AddText(u"milk");
  // An empty text still becomes the current text, although the history does not take it.
  options.AddText(u"");
  EXPECT_EQ(Texts(options), (std::vector<WideString>{u"milk", u"Milk"}));
  EXPECT_EQ(options.currentText, u"");
  options.ClearHistory();
  EXPECT_TRUE(options.history.Empty());
}

TEST(SearchHistory, AppendKeepsTheStoredOrderAndTheLimits) {
  SearchHistory history;
  // Append adds at the back and refuses further texts once the list is full, so sk and sl are lost
  // here. AddText does the opposite at the limit: it takes the new text and drops the oldest.
  for (int i = 0; i < 12; ++i) history.Append(u"s" + WideString(1, static_cast<WCHAR>(u'a' + i)));
  ASSERT_EQ(history.Size(), SearchHistory::MaxTexts);
  EXPECT_EQ(history[0], u"sa");
  EXPECT_EQ(history[9], u"sj");
  SearchHistory other;
  EXPECT_TRUE(other.Append(u"x"));
  // The return value tells whether the text was taken. A duplicate is refused and does not move to
  // the front as it would with AddText.
  EXPECT_FALSE(other.Append(u"x"));
  EXPECT_FALSE(other.Append(u""));
  EXPECT_EQ(other.Size(), 1u);
}

// ---- load and save -----------------------------------------------------------

class StoredFindOptions : public ::testing::Test {
 protected:
  // What a fresh process would load.
  FindOptions Loaded() const {
    // A new object carries no state from the one that was saved, so whatever the caller sees came
    // from the registry or from the defaults.
    FindOptions options;
    options.Load(registry_);
    return options;
  }
  static WideString Name(int index) { return u"String" + Utf8ToWide(std::to_string(index)); }
  bool StringsSectionExists() const {
    HKEY key = nullptr;
    // The key itself is opened, because a read that falls back to a default would show only that a
    // value is absent. The path repeats the two names passed to registry_ below, so they must be
    // changed together.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find\\Strings", 0, 0, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  // Declared before registry_, so the device is set up first and torn down last.
  quorix::testing::TempDevice device_;
  AppRegistry registry_{u"Halvern", u"Quorix Find"};
};

TEST_F(StoredFindOptions, NothingStoredGivesTheDefaultsAndKeepsTheCurrentText) {
  FindOptions options;
  // The fields get values other than the defaults, so the checks below prove that Load resets them
  // and empties the history instead of leaving them alone.
  options.searchType = 0;
  options.searchCase = 1;
  options.currentText = u"typed";
  options.history.Append(u"old");
  options.Load(registry_);
  EXPECT_EQ(options.searchType, 1u);
  EXPECT_EQ(options.searchCase, 0u);
  EXPECT_TRUE(options.history.Empty());
  EXPECT_EQ(options.currentText, u"typed");
}

TEST_F(StoredFindOptions, SavedOptionsAndHistoryComeBackInOrderUnderStringN) {
  FindOptions options;
  options.searchType = SearchTypeNotesOnly;
  options.searchCase = 1;
  for (const char16_t* text : {u"milk", u"Ada", u"bread"}) options.AddText(text);
  options.Save(registry_);

  // The fallback 9 differs from both saved numbers, so a value that was never written cannot pass
  // for a saved one.
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 9), 2u);
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchCase", 9), 1u);
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u""), u"bread");
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String2", u""), u"milk");
  // Three texts take the numbers 0 to 2. Getting the fallback for String3 shows that nothing was
  // written past the last text.
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String3", u"none"), u"none");

  const FindOptions loaded = Loaded();
  EXPECT_EQ(loaded.searchType, 2u);
  EXPECT_EQ(loaded.searchCase, 1u);
  EXPECT_EQ(Texts(loaded), (std::vector<WideString>{u"bread", u"Ada", u"milk"}));
  // The current text is not read from a value of its own here: it equals the newest history entry
  // after a load.
  EXPECT_EQ(loaded.currentText, u"bread");
}

// The history rules as the store sees them, after add text then save.
TEST_F(StoredFindOptions, EachFindIsStoredWithTheHistoryRules) {
  struct Case {
    const char* what;
    std::vector<const char16_t*> searched;
    std::vector<WideString> stored;
  };
  std::vector<const char16_t*> eleven;
  std::vector<WideString> lastTen;
  static const char16_t* const names[] = {u"t0", u"t1", u"t2", u"t3", u"t4", u"t5",
                                          u"t6", u"t7", u"t8", u"t9", u"t10"};
  for (const char16_t* name : names) eleven.push_back(name);
  // Newest first, from t10 down to t1, which leaves out t0 as the text that fell off the end.
  for (int i = 10; i >= 1; --i) lastTen.emplace_back(names[i]);
  const Case cases[] = {
      {"the same text twice", {u"ada", u"ada"}, {u"ada"}},
      {"an eleventh text drops the oldest", eleven, lastTen},
      {"the fifth entry moves to the front", {u"e", u"d", u"c", u"b", u"a", u"e"}, {u"e", u"a", u"b", u"c", u"d"}},
      {"texts differing in case", {u"Ada", u"ada"}, {u"ada", u"Ada"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // Texts stored by the case before would otherwise be counted in this one.
    registry_.DeleteSection(u"Strings");
    FindOptions options;
    for (const char16_t* text : each.searched) {
      options.AddText(text);
      // Saving after every add, not once at the end, makes each save rewrite the numbering that
      // the previous one left behind.
      options.Save(registry_);
    }
    std::vector<WideString> stored;
    // Two numbers past the limit of ten are read as well, so an eleventh stored text would show up
    // as a difference. The first empty read marks the end of the list.
    for (int index = 0; index < 12; ++index) {
      WideString text = registry_.ReadString(u"Strings", Name(index), u"");
      if (text.empty()) break;
      stored.push_back(text);
    }
    EXPECT_EQ(stored, each.stored);
  }
}

TEST_F(StoredFindOptions, AGapInTheStoredNumberingDropsEveryLaterText) {
  // String2 is missing, so loading stops at index 2 and never reaches String3, even though that
  // value exists.
  for (int index : {0, 1, 3}) registry_.WriteString(u"Strings", Name(index), u"text " + Name(index));
  EXPECT_EQ(Texts(Loaded()), (std::vector<WideString>{u"text String0", u"text String1"}));
}

TEST_F(StoredFindOptions, AClearedHistoryRemovesTheStringsKeyAtTheNextSave) {
  FindOptions options;
  options.AddText(u"ada");
  options.Save(registry_);
  ASSERT_TRUE(StringsSectionExists());

  options.ClearHistory();
  EXPECT_TRUE(StringsSectionExists()) << "clearing is in memory only";
  options.Save(registry_);
  EXPECT_FALSE(StringsSectionExists());
  // With the key gone there is no newest entry to take over, so the current text of a new object
  // stays empty too.
  const FindOptions loaded = Loaded();
  EXPECT_TRUE(loaded.history.Empty());
  EXPECT_TRUE(loaded.currentText.empty());
}

// The workers read the two options while the user-interface thread writes
// them; run under ThreadSanitizer this shows the access is free of races.
TEST(FindOptionsSharing, WorkersReadTheOptionsWhileTheyAreWritten) {
  FindOptions options;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    DWORD seen = 0;
    while (!done.load()) seen |= options.searchType | options.searchCase;
    // The types written are 0 to 2 and the case values 0 or 1, so their bits joined by OR never
    // exceed 3. The starting values 1 and 0 fit as well.
    EXPECT_LE(seen, 3u);
  });
  for (DWORD round = 0; round < 10000; ++round) {
    options.searchType = round % 3;
    options.searchCase = round % 2;
  }
  // This must come before the join, since the reader loops until it sees the flag.
  done = true;
  reader.join();
  // A record with shared fields can still be copied as a whole. The last round, 9999, leaves type
  // 0 and case 1.
  FindOptions copy = options;
  EXPECT_EQ(copy.searchType, options.searchType);
}

}  // namespace
