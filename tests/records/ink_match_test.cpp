// MatchInkText: the converted text of a notes blob or note file, searched with the
// match-case rule.
#include "find/records/ink_match.h"

#include <gtest/gtest.h>

#include <string>

#include "find/records/text_match.h"
#include "platform/ink.h"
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

// Plain ASCII text is searched as it lies, without the converter: it must find
// what a search of the converter's text finds, for every form of bytes near it.
TEST(MatchInkText, PlainAsciiTextFindsWhatTheConvertedTextGives) {
  using namespace std::string_literals;
  const std::string notes[] = {
      "Buy Milk",
      "Buy Milk\0\0"s,          // a stored terminator
      "\0\0\0"s,               // only a terminator: an empty text
      "{\\rtf1 Buy \\b Milk}",  // RTF: its text, not its words
      "Buy\x01Milk",            // a control character: no text
      "tab\there\r\nline",
      "del\x7F",
      "caf\xC3\xA9 milk",       // UTF-8 beyond ASCII goes to the converter
      "milk\0after"s,           // a zero inside: no text
  };
  const char16_t* searches[] = {u"milk", u"buy m", u"\\b", u"rtf", u"", u"there", u"caf\u00e9", u"after", u"del"};
  for (const DWORD searchCase : {DWORD{0}, DWORD{1}}) {
    ScopedSearchOptions options(SearchTypeFieldsAndNotes, searchCase);
    for (const std::string& note : notes) {
      for (const char16_t* typed : searches) {
        const WideString search = searchCase ? WideString(typed) : CaseFolded(typed);
        LPWSTR converted = nullptr;
        InkToString(static_cast<DWORD>(note.size()), reinterpret_cast<const BYTE*>(note.data()), &converted);
        const bool expected = converted && (converted[0] == 0 ? search.empty() : TextContains(converted, search));
        CoTaskMemFree(converted);
        EXPECT_EQ(Match(note, search), expected)
            << "note '" << note << "', search '" << WideToUtf8(typed) << "', case " << searchCase;
      }
    }
  }
}

TEST(MatchInkText, NoTextMatchesNothing) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  EXPECT_FALSE(MatchInkText(nullptr, 0, u"a"));
  EXPECT_FALSE(Match("", u"a"));
}

}  // namespace
