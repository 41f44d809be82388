// The substring tests of text_match against the plain way of making them: fold
// every unit with CharLowerUnit (unless match case is on), then std::search.
// The fast tests pass over most places a block at a time and compare in full
// only where the search text's rarest units stand, so the cases put matches and
// near-misses at every place of texts up to a few blocks long, behind units
// beyond ASCII whose folding differs from their look, for both unit widths.
#include "find/records/text_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "platform/case_map.h"
#include "platform/wide_string.h"
#include "test_store.h"

namespace {

using records_test::ScopedSearchOptions;

// Where search first occurs in text after each unit went through fold, or npos.
template <class Fold>
std::size_t ReferenceFind(WideStringView text, WideStringView search, Fold fold) {
  WideString folded;
  for (WCHAR unit : text) folded.push_back(fold(unit));
  const auto found = std::search(folded.begin(), folded.end(), search.begin(), search.end());
  return found == folded.end() && !search.empty() ? WideStringView::npos
                                                  : static_cast<std::size_t>(found - folded.begin());
}

// What TextContains gives under the match case option, the plain way.
bool ReferenceContains(WideStringView text, WideStringView search, bool matchCase) {
  if (matchCase) return ReferenceFind(text, search, [](WCHAR unit) { return unit; }) != WideStringView::npos;
  return !text.empty() && ReferenceFind(text, search, CharLowerUnit) != WideStringView::npos;
}

// The text one byte per unit, when every unit fits in one.
std::optional<std::vector<BYTE>> Bytes(WideStringView text) {
  if (std::any_of(text.begin(), text.end(), [](WCHAR unit) { return unit > 0xFF; })) return std::nullopt;
  return std::vector<BYTE>(text.begin(), text.end());
}

std::string Describe(WideStringView text, WideStringView search) {
  std::string out = "text \"" + WideToUtf8(text) + "\" (" + std::to_string(text.size()) +
                    " units), search \"" + WideToUtf8(search) + "\" units:";
  for (WCHAR unit : search) out += " " + std::to_string(static_cast<unsigned>(unit));
  return out;
}

// FoundInTerminated on text zero-terminated at each unit of the first block of
// an aligned buffer, with the search text written in front of it and after its
// end, where a test that read a unit outside the text would find it, and
// sometimes a 0 just in front, where one that took it for the end would stop.
void ExpectTerminatedAgrees(const TextSearch& ready, WideStringView text, bool expected) {
  constexpr std::size_t kBlockUnits = 8;  // units of an aligned block of 16 bytes
  const WideStringView search = ready.text();
  for (std::size_t lead = 0; lead < kBlockUnits; ++lead) {
    std::vector<WCHAR> buffer(2 * kBlockUnits + text.size() + 1 + search.size() + 2 * kBlockUnits, u'#');
    std::size_t at = 0;
    while (reinterpret_cast<std::uintptr_t>(buffer.data() + at) % 16 != 0) ++at;
    at += kBlockUnits + lead;
    // The search text (without its units 0, which would end the text before it) around the text.
    WideString around(search);
    std::erase(around, WCHAR{0});
    std::copy(around.begin(), around.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at - std::min(at, around.size())));
    // Half the time a 0 just in front, which is no end of this text.
    if (lead % 2 != 0) buffer[at - 1] = 0;
    std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    buffer[at + text.size()] = 0;
    std::copy(around.begin(), around.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at + text.size() + 1));
    EXPECT_EQ(ready.FoundInTerminated(buffer.data() + at), expected)
        << "terminated, " << lead << " units into a block, match case " << ready.matchCase() << ", "
        << Describe(text, search);
  }
}

// Every test of text_match on text and search, both widths (the byte one when
// the text fits), with match case off and on, against the reference. The search
// text is handed over as the workers hand it: folded unless match case is on.
void ExpectAgrees(WideStringView text, WideStringView search) {
  const std::optional<std::vector<BYTE>> bytes = Bytes(text);
  const std::size_t exactAt = ReferenceFind(text, search, [](WCHAR unit) { return unit; });
  EXPECT_EQ(FindExactly(text, search), exactAt) << Describe(text, search);
  if (bytes) {
    EXPECT_EQ(FindExactly(std::span<const BYTE>(*bytes), search), exactAt) << "bytes, " << Describe(text, search);
  }
  for (const DWORD searchCase : {0u, 1u}) {
    ScopedSearchOptions options(SearchTypeFieldsOnly, searchCase);
    const bool expected = ReferenceContains(text, search, searchCase != 0);
    EXPECT_EQ(TextContains(text, search), expected) << "match case " << searchCase << ", " << Describe(text, search);
    if (bytes) {
      EXPECT_EQ(AsciiTextContains(*bytes, search), expected)
          << "bytes, match case " << searchCase << ", " << Describe(text, search);
    }
    // The search made ready once, as a scan makes it, under the option and under
    // the match case given outright.
    const bool matchCase = searchCase != 0;
    for (const TextSearch& ready : {TextSearch(search), TextSearch(search, matchCase)}) {
      ASSERT_EQ(ready.matchCase(), matchCase);
      EXPECT_EQ(ready.FoundIn(text), expected) << "ready, match case " << searchCase << ", " << Describe(text, search);
      const std::size_t at = matchCase ? exactAt : ReferenceFind(text, search, CharLowerUnit);
      EXPECT_EQ(ready.FindIn(text), at) << "ready, match case " << searchCase << ", " << Describe(text, search);
      if (bytes) {
        EXPECT_EQ(ready.FoundIn(std::span<const BYTE>(*bytes)), expected)
            << "ready bytes, match case " << searchCase << ", " << Describe(text, search);
        EXPECT_EQ(ready.FindIn(std::span<const BYTE>(*bytes)), at)
            << "ready bytes, match case " << searchCase << ", " << Describe(text, search);
      }
    }
    // A zero-terminated text ends at its first 0.
    if (text.find(WCHAR{0}) == WideStringView::npos) ExpectTerminatedAgrees(TextSearch(search), text, expected);
  }
}

// A text of `length` units made by repeating fill, with insert put in at `at`.
WideString Compose(WideStringView fill, std::size_t length, WideStringView insert, std::size_t at) {
  WideString text;
  while (!fill.empty() && text.size() < length) text += fill;
  text.resize(length);
  text.insert(at, insert);
  return text;
}

TEST(TextMatch, AgreesWithFoldingThenSearchingAtEveryPlace) {
  // Each search text, as typed and folded, with the way it is put into texts:
  // in another case, spelled with units beyond ASCII that fold to it, cut short
  // by one unit (a near-miss). Their rarest units stand first, last, inside.
  struct Case {
    const char16_t* search;
    const char16_t* insert;
  };
  const Case cases[] = {
      {u"margit", u"MarGit"},
      {u"margit", u"margi"},             // the last unit missing
      {u"zebra", u"ZEBRA"},              // the rarest unit first
      {u"quiz", u"qUIZ"},                // the rarest unit last
      {u"maxim", u"mAXim"},              // inside
      {u"or", u"OR"},
      {u"oo", u"oOo"},
      {u"k", u"\u212A"},                 // the Kelvin sign folds to k
      {u"kar", u"\u212Aar"},
      {u"ka", u"k\u212A"},               // a second k that is not followed by a
      {u"\u00e4b", u"\u00c4B"},          // A with diaeresis folds to its small form
      {u"\u00e4", u"\u00c4"},
      {u"i\u0307", u"\u0130"},           // one unit, not two: no match unless the mapping says so
      {u"i", u"\u0130"},
      {u"\u03c3", u"\u03a3"},
      {u"\xd83d\xde00", u"\xd83d\xde00"},  // a surrogate pair, kept as it is
      {u"x\xd83dy", u"X\xd83dY"},
      {u"-1", u"-1"},
      {u"a b", u"A B"},
      {u"K", u"K"},                      // not folded: only units folding to K would match
  };
  // Fills hold the search texts' units in either case, so that places where an
  // anchor stands but the rest differs are many, and units beyond ASCII.
  const WideString fills[] = {u"zzzzzzzz", u"mARgi", u"\u00c4\u00e4\u212Ak", u"Or o r", u"q\u0130iZ", u""};
  for (const Case& c : cases) {
    const WideString search = CaseFolded(c.search);
    for (const WideString& fill : fills) {
      for (std::size_t length = 0; length <= 70; ++length) {
        for (std::size_t at = 0; at <= length; ++at) ExpectAgrees(Compose(fill, length, c.insert, at), search);
        ExpectAgrees(Compose(fill, length, u"", 0), search);
      }
      if (HasFailure()) return;  // one case's failures say enough
    }
  }
}

TEST(TextMatch, AgreesOnRandomTexts) {
  // Few distinct units, so that partial matches are common; ASCII letters in
  // both cases and units whose folding differs.
  const WideString alphabet = u"aAbBkK \u212A\u00c4\u00e4\u0130i\xd83d\xde00\u03a3\u03c3z";
  std::mt19937 random(29);
  const auto unitOf = [&] { return alphabet[random() % alphabet.size()]; };
  for (int round = 0; round < 4000; ++round) {
    WideString text;
    for (std::size_t length = random() % 100; text.size() < length;) text.push_back(unitOf());
    WideString search;
    if (!text.empty() && random() % 3 != 0) {
      // A piece of the text itself, in the text's case or folded.
      const std::size_t at = random() % text.size();
      search = text.substr(at, 1 + random() % 6);
      if (random() % 2 != 0) search = CaseFolded(search);
    } else {
      for (std::size_t length = random() % 5; search.size() < length;) search.push_back(unitOf());
    }
    ExpectAgrees(text, search);
    ExpectAgrees(text, CaseFolded(search));
    if (HasFailure()) return;
  }
}

TEST(TextMatch, SearchTextsLongerThanTheTextAndEmptyOnes) {
  struct Case {
    const char16_t* text;
    const char16_t* search;
  };
  for (const Case& c : {Case{u"", u""}, Case{u"", u"a"}, Case{u"a", u""}, Case{u"ab", u"abc"},
                        Case{u"Margit", u"margits"}, Case{u"\u212A", u"kk"}}) {
    ExpectAgrees(c.text, c.search);
  }
}

TEST(TextMatch, SearchTextsHoldingAUnitZero) {
  // No text holds a 0 before its end: such a search text is found only where a
  // text of known length holds the 0 itself.
  const WideString zeroes[] = {WideString(u"a\0", 2), WideString(u"\0", 1), WideString(u"\0b", 2)};
  for (const WideString& search : zeroes) {
    for (const WideString& text : {WideString(u"a"), WideString(u"ab"), WideString(u"Margit and the rest of the words"),
                                   WideString(u"xa\0by", 5)}) {
      ExpectAgrees(text, search);
    }
  }
}

}  // namespace
