// The find options record: its defaults and the rules of the search history.
#include "find/settings/find_options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<WideString> Texts(const FindOptions& options) { return options.history.Texts(); }

TEST(FindOptions, StartsWithFieldsOnlyAndCaseIgnored) {
  FindOptions options;
  EXPECT_EQ(options.searchType, 1u);
  EXPECT_EQ(options.searchCase, 0u);
  EXPECT_TRUE(options.currentText.empty());
  EXPECT_TRUE(options.history.Empty());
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
  for (int i = 0; i < 10; ++i) options.AddText(u"t" + WideString(1, static_cast<WCHAR>(u'0' + i)));
  ASSERT_EQ(options.history.Size(), 10u);
  options.AddText(u"new");
  ASSERT_EQ(options.history.Size(), 10u);
  EXPECT_EQ(options.history[0], u"new");
  EXPECT_EQ(options.history[9], u"t1");  // the former ninth
  const std::vector<WideString> texts = Texts(options);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"t0"), 0);
}

TEST(FindOptions, ASearchedEntryMovesToTheFrontAndTheOthersKeepTheirOrder) {
  FindOptions options;
  for (const char16_t* text : {u"e", u"d", u"c", u"b", u"a"}) options.AddText(text);
  options.AddText(u"e");  // the fifth entry
  EXPECT_EQ(Texts(options), (std::vector<WideString>{u"e", u"a", u"b", u"c", u"d"}));
}

TEST(FindOptions, TextsDifferingInCaseAreTwoEntriesAndEmptyTextsAreNotKept) {
  FindOptions options;
  options.AddText(u"Milk");
  options.AddText(u"milk");
  options.AddText(u"");
  EXPECT_EQ(Texts(options), (std::vector<WideString>{u"milk", u"Milk"}));
  EXPECT_EQ(options.currentText, u"");
  options.ClearHistory();
  EXPECT_TRUE(options.history.Empty());
}

TEST(SearchHistory, AppendKeepsTheStoredOrderAndTheLimits) {
  SearchHistory history;
  for (int i = 0; i < 12; ++i) history.Append(u"s" + WideString(1, static_cast<WCHAR>(u'a' + i)));
  ASSERT_EQ(history.Size(), SearchHistory::MaxTexts);
  EXPECT_EQ(history[0], u"sa");
  EXPECT_EQ(history[9], u"sj");
  SearchHistory other;
  EXPECT_TRUE(other.Append(u"x"));
  EXPECT_FALSE(other.Append(u"x"));
  EXPECT_FALSE(other.Append(u""));
  EXPECT_EQ(other.Size(), 1u);
}

}  // namespace
