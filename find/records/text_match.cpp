// Case folding, the substring test of the matchers, and the search-type switches.
//
// The substring test looks, a block of units at a time, for the places where a
// match may start: where the search text's two rarest units (by a fixed rank of
// ASCII characters) stand at their offsets in either ASCII case, or where a unit
// beyond ASCII stands there (only the full case mapping knows what those fold
// to). Only such places are compared in full, so most of a text is passed over
// without a unit being folded. A zero-terminated text is searched for the
// rarest unit and for its end in the same blocks, so that it is read once.
#include "find/records/text_match.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

#include "find/settings/find_options.h"
#include "platform/case_map.h"

void CaseFold(WideString& text) {
  for (WCHAR& unit : text) unit = CharLowerUnit(unit);
}

WideString CaseFolded(WideStringView text) {
  WideString folded(text);
  CaseFold(folded);
  return folded;
}

namespace {

// How often an ASCII character turns up in the texts a search tests, as a rank
// (higher is more often): letters in the order of their frequency in English
// text, a letter's two cases alike, digits and the common punctuation between
// them, the space above all. A unit beyond ASCII ranks lowest: most texts hold
// few, and a text of ASCII alone holds none.
constexpr std::array<std::uint8_t, 128> MakeAsciiRanks() {
  std::array<std::uint8_t, 128> ranks{};
  for (std::size_t unit = 0; unit < ranks.size(); ++unit) ranks[unit] = unit < 0x20 ? 10 : 40;
  for (char digit = '0'; digit <= '9'; ++digit) ranks[static_cast<std::size_t>(digit)] = 90;
  for (char common : {'.', ',', '-', '\''}) ranks[static_cast<std::size_t>(common)] = 95;
  const char byFrequency[] = "zqjxkvbpygfwmucldrhsnioate";  // the rarest first
  for (std::size_t i = 0; i + 1 < sizeof byFrequency; ++i) {
    const auto rank = static_cast<std::uint8_t>(100 + i);
    ranks[static_cast<std::size_t>(byFrequency[i])] = rank;
    ranks[static_cast<std::size_t>(byFrequency[i] - ('a' - 'A'))] = rank;
  }
  ranks[' '] = 200;
  return ranks;
}
constexpr std::array<std::uint8_t, 128> kAsciiRanks = MakeAsciiRanks();

int RankOf(WCHAR unit) { return unit < kAsciiRanks.size() ? kAsciiRanks[unit] : 0; }

// The text units a place is kept for: one of two values, or any unit with a
// bit of `beyond` set. Each of the two anchors of a search stands at its own
// offset in the search text.
struct Anchor {
  std::size_t offset = 0;
  WCHAR unit = 0;
  WCHAR otherUnit = 0;
  WCHAR beyond = 0;
};

// The two units of searchText (not empty) least likely in a text, the rarest
// first (the same one twice for a search text of one unit).
std::array<std::size_t, 2> RarestOffsets(WideStringView searchText) {
  std::size_t rarest = 0, next = 0;
  int rarestRank = RankOf(searchText[0]), nextRank = std::numeric_limits<int>::max();
  for (std::size_t i = 1; i < searchText.size(); ++i) {
    const int rank = RankOf(searchText[i]);
    if (rank < rarestRank) {
      next = rarest;
      nextRank = rarestRank;
      rarest = i;
      rarestRank = rank;
    } else if (rank < nextRank) {
      next = i;
      nextRank = rank;
    }
  }
  return {rarest, next};
}

// The two rules a text unit is compared with a search unit by: folded through
// the case mapping (match case off; the search text is folded already), or as
// it is (match case on).
struct Folded {
  static bool Same(WCHAR textUnit, WCHAR searchUnit) { return CharLowerUnit(textUnit) == searchUnit; }
  // The units that may fold to searchUnit: itself and its upper case for ASCII,
  // and any unit beyond ASCII (some fold into ASCII, the Kelvin sign to k, and
  // only the mapping tells which); an ASCII unit folds within ASCII.
  static Anchor AnchorFor(WCHAR searchUnit, std::size_t offset) {
    // The bits of a unit beyond ASCII, in a unit of either width (a unit of 0x80
    // fits a byte and adds nothing to them).
    constexpr WCHAR beyondAscii = 0xFF80, firstBeyondAscii = 0x80;
    if (searchUnit >= firstBeyondAscii) return {offset, firstBeyondAscii, firstBeyondAscii, beyondAscii};
    const bool lower = searchUnit >= u'a' && searchUnit <= u'z';
    return {offset, searchUnit, lower ? static_cast<WCHAR>(searchUnit - (u'a' - u'A')) : searchUnit, beyondAscii};
  }
};
struct Exact {
  static bool Same(WCHAR textUnit, WCHAR searchUnit) { return textUnit == searchUnit; }
  static Anchor AnchorFor(WCHAR searchUnit, std::size_t offset) { return {offset, searchUnit, searchUnit, 0}; }
};

// Whether the units from place on match searchText, unit by unit. A
// zero-terminated text may be compared past a place without knowing its length
// when searchText holds no 0: the terminator differs from every search unit.
template <class Rule, class Unit>
bool MatchesFrom(const Unit* place, WideStringView searchText) {
  std::size_t matched = 0;  // search texts are a few units long: no call for the rest
  while (matched < searchText.size() && Rule::Same(place[matched], searchText[matched])) ++matched;
  return matched == searchText.size();
}

// Whether the text matches searchText from at on, unit by unit.
template <class Rule, class Unit>
bool MatchesAt(std::span<const Unit> text, std::size_t at, WideStringView searchText) {
  return MatchesFrom<Rule>(text.data() + at, searchText);
}

// Sixteen bytes of units compared at once, in the compiler's portable vector
// types, so that no instruction set is assumed. A wider step takes several
// blocks: the compiler compares a vector wider than the machine's registers a
// lane at a time. A block of lane results is read back as 64-bit words, lane 0
// in the lowest bits.
static_assert(std::endian::native == std::endian::little);
template <class Unit>
struct BlockOf;
template <>
struct BlockOf<BYTE> {
  typedef std::uint8_t Type __attribute__((vector_size(16)));
};
template <>
struct BlockOf<WCHAR> {
  typedef std::uint16_t Type __attribute__((vector_size(16)));
};

template <class Unit>
struct Lanes {
  using Block = typename BlockOf<Unit>::Type;
  using Mask = decltype(Block{} == Block{});
  static constexpr std::size_t kUnits = sizeof(Block) / sizeof(Unit);
  static constexpr std::size_t kUnitBits = 8 * sizeof(Unit);
  static constexpr std::size_t kWords = sizeof(Block) / sizeof(std::uint64_t);

  // Lane by lane: adding the scalar to a vector is what the compilers agree on
  // least (one of them fails on it), and this runs once per search.
  static Block Broadcast(WCHAR unit) {
    Block block{};
    for (std::size_t lane = 0; lane < kUnits; ++lane) block[lane] = static_cast<Unit>(unit);
    return block;
  }

  struct Test {
    std::size_t offset;
    Block unit, otherUnit, beyond;
  };
  static Test TestFor(const Anchor& anchor) {
    return {anchor.offset, Broadcast(anchor.unit), Broadcast(anchor.otherUnit), Broadcast(anchor.beyond)};
  }
  // Lanes of 1 where the anchor admits the unit at the place, of 0 elsewhere.
  // (Nothing compares wide lanes unsigned to say "beyond ASCII" with, hence the
  // bits.)
  static Mask Admitted(const Unit* place, const Test& test) {
    Block units;
    std::memcpy(&units, place + test.offset, sizeof units);
    return ((units == test.unit) | (units == test.otherUnit) | ((units & test.beyond) != Block{})) & (Mask{} + 1);
  }

  // Tests the places from `from` on, Count blocks at a time, while a whole step
  // of places is left before `end`; a place is kept where both anchors admit
  // their units, then compared in full. Returns whether a match was found, and
  // leaves `from` at the first match, or else where the places not yet tested
  // begin.
  template <class Rule, std::size_t Count>
  static bool Scan(std::span<const Unit> text, std::size_t& from, std::size_t end, WideStringView searchText,
                   const Test& first, const Test& second) {
    for (; from + Count * kUnits <= end; from += Count * kUnits) {
      std::array<Mask, Count> kept;
      Mask any{};
      for (std::size_t block = 0; block < Count; ++block) {
        const Unit* place = text.data() + from + block * kUnits;
        kept[block] = Admitted(place, first) & Admitted(place, second);
        any |= kept[block];
      }
      std::array<std::uint64_t, kWords> anyWords;
      std::memcpy(anyWords.data(), &any, sizeof anyWords);
      if ((anyWords[0] | anyWords[1]) == 0) continue;
      std::array<std::uint64_t, Count * kWords> words;
      std::memcpy(words.data(), kept.data(), sizeof words);
      for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::uint64_t word = words[w]; word != 0; word &= word - 1) {
          const std::size_t lane = w * (64 / kUnitBits) + static_cast<std::size_t>(__builtin_ctzll(word)) / kUnitBits;
          if (MatchesAt<Rule>(text, from + lane, searchText)) {
            from += lane;
            return true;
          }
        }
      }
    }
    return false;
  }
};

// The first of the places from `at` up to `end` where the text matches
// searchText under Rule, or npos; place by place.
template <class Rule, class Unit>
std::size_t FindFrom(std::span<const Unit> text, std::size_t at, std::size_t end, WideStringView searchText) {
  const WCHAR firstUnit = searchText.front();
  for (; at < end; ++at) {
    // The first unit here, so that most places cost no call.
    if (Rule::Same(text[at], firstUnit) && MatchesAt<Rule>(text, at, searchText)) return at;
  }
  return WideStringView::npos;
}

// The offsets of a search text's two rarest units, when they were chosen
// already (a TextSearch); otherwise null, and they are chosen where needed.
using KnownAnchors = const std::array<std::size_t, 2>*;

// Where searchText (not empty, not longer than text) first occurs in text under
// Rule, or npos. Two blocks a step first, then one, then place by place.
template <class Rule, class Unit>
std::size_t FindUnits(std::span<const Unit> text, WideStringView searchText, KnownAnchors known) {
  using Blocks = Lanes<Unit>;
  const std::size_t end = text.size() - searchText.size() + 1;  // the places a match may start at
  // Too few places for a block: choosing anchors would cost more than it saves,
  // and most texts a matcher tests are a name, a number or a word.
  if (end < Blocks::kUnits) return FindFrom<Rule>(text, 0, end, searchText);
  constexpr WCHAR largestUnit = std::numeric_limits<Unit>::max();
  const std::array<std::size_t, 2> anchors = known ? *known : RarestOffsets(searchText);
  const Anchor first = Rule::AnchorFor(searchText[anchors[0]], anchors[0]);
  const Anchor second = Rule::AnchorFor(searchText[anchors[1]], anchors[1]);
  // A unit a text of this width cannot hold is found in none.
  if (first.unit > largestUnit || second.unit > largestUnit) return WideStringView::npos;
  std::size_t at = 0;
  const typename Blocks::Test firstTest = Blocks::TestFor(first), secondTest = Blocks::TestFor(second);
  if (Blocks::template Scan<Rule, 2>(text, at, end, searchText, firstTest, secondTest)) return at;
  if (Blocks::template Scan<Rule, 1>(text, at, end, searchText, firstTest, secondTest)) return at;
  if (at == end) return WideStringView::npos;
  // The places left, fewer than a block, in one last block that ends with them:
  // those it takes again were ruled out already, and are again.
  at = end - Blocks::kUnits;
  return Blocks::template Scan<Rule, 1>(text, at, end, searchText, firstTest, secondTest) ? at : WideStringView::npos;
}

// Where searchText first occurs in text under the rule match case chooses (as it
// is, or folded unit by unit), or npos; 0 for an empty searchText.
template <class Unit>
std::size_t UnitsFind(std::span<const Unit> text, WideStringView searchText, bool matchCase,
                      KnownAnchors anchors = nullptr) {
  if (searchText.empty()) return 0;
  if (searchText.size() > text.size()) return WideStringView::npos;
  return matchCase ? FindUnits<Exact>(text, searchText, anchors) : FindUnits<Folded>(text, searchText, anchors);
}

// The test of the matchers on a text of either width. Without match case the
// text is folded unit by unit as it is compared (the matchers test dozens of
// texts per record, and a folded copy of each would cost an allocation), and an
// empty text never matches; searchText is folded already.
template <class Unit>
bool UnitsContain(std::span<const Unit> text, WideStringView searchText, bool matchCase,
                  KnownAnchors anchors = nullptr) {
  if (!matchCase && text.empty()) return false;
  return UnitsFind(text, searchText, matchCase, anchors) != WideStringView::npos;
}

std::array<std::size_t, 2> AnchorsOf(WideStringView searchText) {
  return searchText.empty() ? std::array<std::size_t, 2>{} : RarestOffsets(searchText);
}

bool ProcessMatchCase() { return GlobalFindOptions().searchCase != 0; }

// Sixteen bytes of a zero-terminated text read from an address that is a
// multiple of 16: such a read never reaches into the next page, so the text
// may be read a block at a time up to the block that holds its end, and the
// bytes after the end that the last block takes are never used.
typedef std::uint16_t AlignedUnits __attribute__((vector_size(16), may_alias));

// A lane test of a block of wide units, one byte per lane in a 64-bit word
// (lane 0 lowest), the byte's low bit set where the test holds.
typedef std::int8_t LaneBytes __attribute__((vector_size(8)));
template <class Mask>
std::uint64_t LaneBits(Mask mask) {
  static_assert(sizeof(LaneBytes) == sizeof(std::uint64_t));
  const LaneBytes narrowed = __builtin_convertvector(mask, LaneBytes);
  std::uint64_t bits;
  std::memcpy(&bits, &narrowed, sizeof bits);
  return bits & 0x0101010101010101u;
}

// Whether the zero-terminated text (at an even address) holds searchText (not
// empty, without a 0) under Rule, its end found in the same pass: each block's
// units are tested for the terminator and for the search text's rarest unit at
// once, and only the places where that unit stands are compared in full. The
// reads past the end fall within the block that holds it (see AlignedUnits),
// which the sanitizers cannot know.
template <class Rule>
__attribute__((no_sanitize("address", "thread"))) bool TerminatedContain(const WCHAR* text,
                                                                        WideStringView searchText,
                                                                        std::size_t anchor) {
  using Blocks = Lanes<WCHAR>;
  using Block = Blocks::Block;
  const typename Blocks::Test test = Blocks::TestFor(Rule::AnchorFor(searchText[anchor], anchor));
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  const auto* block = reinterpret_cast<const AlignedUnits*>(address & ~std::uintptr_t{15});
  const auto lead = static_cast<std::ptrdiff_t>((address & 15) / sizeof(WCHAR));
  // The lanes of the first block that hold units of the text.
  std::uint64_t textLanes = ~std::uint64_t{0} << (8 * lead);
  const auto unitsBefore = static_cast<std::ptrdiff_t>(anchor);
  for (std::ptrdiff_t laneZero = -lead;; ++block, laneZero += static_cast<std::ptrdiff_t>(Blocks::kUnits)) {
    const Block units = *block;
    const std::uint64_t ends = LaneBits(units == Block{}) & textLanes;
    std::uint64_t kept =
        LaneBits((units == test.unit) | (units == test.otherUnit) | ((units & test.beyond) != Block{})) & textLanes;
    // Only the lanes before the end.
    if (ends != 0) kept &= (ends & (~ends + 1)) - 1;
    for (; kept != 0; kept &= kept - 1) {
      // The unit's index in the text; a match would start anchor units before it.
      const std::ptrdiff_t index = laneZero + __builtin_ctzll(kept) / 8;
      if (index < unitsBefore) continue;
      // The first unit here, so that most places cost no call.
      const WCHAR* start = text + (index - unitsBefore);
      if (Rule::Same(*start, searchText[0]) && MatchesFrom<Rule>(start, searchText)) return true;
    }
    if (ends != 0) return false;
    textLanes = ~std::uint64_t{0};
  }
}

}  // namespace

TextSearch::TextSearch(WideStringView searchText, bool matchCase)
    : text_(searchText),
      matchCase_(matchCase),
      holdsZero_(searchText.find(WCHAR{0}) != WideStringView::npos),
      anchors_(AnchorsOf(searchText)) {}

TextSearch::TextSearch(WideStringView searchText) : TextSearch(searchText, ProcessMatchCase()) {}

bool TextSearch::FoundIn(WideStringView text) const {
  return UnitsContain(std::span<const WCHAR>(text.data(), text.size()), text_, matchCase_, &anchors_);
}

bool TextSearch::FoundIn(std::span<const BYTE> text) const { return UnitsContain(text, text_, matchCase_, &anchors_); }

bool TextSearch::FoundInTerminated(LPCWSTR text) const {
  const bool empty = !text || text[0] == 0;
  if (empty) return matchCase_ && text_.empty();
  if (text_.empty()) return true;
  // A text at an odd address cannot be read in aligned blocks, and a search
  // text with a 0 would be compared past a text's end.
  if (holdsZero_ || reinterpret_cast<std::uintptr_t>(text) % sizeof(WCHAR) != 0) return FoundIn(WideView(text));
  // The rarest unit only: testing the second one in the same blocks cost more
  // than the places it ruled out (names, numbers, addresses).
  return matchCase_ ? TerminatedContain<Exact>(text, text_, anchors_[0])
                    : TerminatedContain<Folded>(text, text_, anchors_[0]);
}

std::size_t TextSearch::FindIn(WideStringView text) const {
  return UnitsFind(std::span<const WCHAR>(text.data(), text.size()), text_, matchCase_, &anchors_);
}

std::size_t TextSearch::FindIn(std::span<const BYTE> text) const {
  return UnitsFind(text, text_, matchCase_, &anchors_);
}

bool TextContains(WideStringView text, WideStringView searchText) {
  return UnitsContain(std::span<const WCHAR>(text.data(), text.size()), searchText, ProcessMatchCase());
}

bool AsciiTextContains(std::span<const BYTE> text, WideStringView searchText) {
  return UnitsContain(text, searchText, ProcessMatchCase());
}

std::size_t FindExactly(WideStringView text, WideStringView searchText) {
  return UnitsFind(std::span<const WCHAR>(text.data(), text.size()), searchText, true);
}

std::size_t FindExactly(std::span<const BYTE> text, WideStringView searchText) {
  return UnitsFind(text, searchText, true);
}

SearchSwitches SwitchesForSearchType(DWORD searchType) {
  return {.fields = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeFieldsOnly,
          .notes = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeNotesOnly};
}

SearchSwitches CurrentSearchSwitches() { return SwitchesForSearchType(GlobalFindOptions().searchType); }
