// MatchInkText: the converted text of a notes blob or note file, searched with the
// match-case rule.
#include "find/records/ink_match.h"

#include <gtest/gtest.h>

#include <string>

#include "find/records/text_match.h"
#include "test_store.h"

namespace {

using records_test::ScopedSearchOptions;

bool Match(const std::string& bytes, WideStringView search) {
  return MatchInkText(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), search);
}

TEST(MatchInkText, SearchesTheConvertedTextWithTheCaseRule) {
  struct Case {
    DWORD searchCase;
    const char16_t* search;
    bool found;
  };
  const Case cases[] = {
      {0, u"milk", true}, {0, u"buy m", true}, {0, u"eggs", false}, {1, u"Milk", true}, {1, u"milk", false},
  };
  for (const Case& c : cases) {
    ScopedSearchOptions options(SearchTypeFieldsAndNotes, c.searchCase);
    // The worker hands the search text over folded unless match case is on.
    WideString search = c.searchCase ? WideString(c.search) : CaseFolded(c.search);
    EXPECT_EQ(Match("Buy Milk", search), c.found) << WideToUtf8(c.search);
  }
}

TEST(MatchInkText, ReadsUtf16NotesToo) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const std::u16string text = u"\uFEFFCall the Plumber";
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  EXPECT_TRUE(Match(bytes, u"plumber"));
}

TEST(MatchInkText, NoTextMatchesNothing) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  EXPECT_FALSE(MatchInkText(nullptr, 0, u"a"));
  EXPECT_FALSE(Match("", u"a"));
}

}  // namespace
