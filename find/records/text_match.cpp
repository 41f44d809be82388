// Case folding, the substring test of the matchers, and the search-type switches.
#include "find/records/text_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Whether the folded text matches the (already folded) searchText from at on.
template <class Unit>
bool FoldedMatchAt(std::span<const Unit> text, std::size_t at, WideStringView searchText) {
  std::size_t matched = 0;
  while (matched < searchText.size() && CharLowerUnit(text[at + matched]) == searchText[matched]) ++matched;
  return matched == searchText.size();
}

// The same test at every start from `from` on, one unit at a time.
template <class Unit>
bool FoldedMatchFrom(std::span<const Unit> text, std::size_t from, WideStringView searchText) {
  for (std::size_t at = from; at + searchText.size() <= text.size(); ++at) {
    if (CharLowerUnit(text[at]) == searchText.front() && FoldedMatchAt(text, at, searchText)) return true;
  }
  return false;
}

// Eight UTF-16 units at once (the compiler's portable vector type).
using UnitBlock = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t BlockUnits = sizeof(UnitBlock) / sizeof(std::uint16_t);

UnitBlock Broadcast(WCHAR unit) {
  UnitBlock block;
  for (std::size_t i = 0; i < BlockUnits; ++i) block[i] = unit;
  return block;
}

// Where a match of the folded searchText may begin: the units that are the
// first search unit in either ASCII case, and every unit beyond ASCII (whose
// mapping only the full test knows). A block of eight with none is skipped
// whole: most texts a search tests do not hold its first letter at all.
bool WideFoldedTextContains(std::span<const WCHAR> text, WideStringView searchText) {
  const WCHAR first = searchText.front();
  const WCHAR otherCase = first >= u'a' && first <= u'z' ? static_cast<WCHAR>(first - (u'a' - u'A')) : first;
  const UnitBlock firstUnits = Broadcast(first), otherCaseUnits = Broadcast(otherCase), asciiEnd = Broadcast(0x7F);
  const std::size_t last = text.size() - searchText.size();
  std::size_t at = 0;
  for (; at + BlockUnits <= last + 1; at += BlockUnits) {
    UnitBlock units;
    std::memcpy(&units, text.data() + at, sizeof units);
    const UnitBlock candidates = (units == firstUnits) | (units == otherCaseUnits) | (units > asciiEnd);
    std::uint64_t halves[2];
    std::memcpy(halves, &candidates, sizeof halves);
    if ((halves[0] | halves[1]) == 0) continue;
    for (std::size_t i = at; i < at + BlockUnits; ++i) {
      if (candidates[i - at] && CharLowerUnit(text[i]) == first && FoldedMatchAt(text, i, searchText)) return true;
    }
  }
  return FoldedMatchFrom(text, at, searchText);
}

// The test without match case: whether the folded text contains the (already
// folded) searchText; an empty text never matches. Unit is WCHAR, or BYTE for a
// text of ASCII bytes. Each unit is folded as it is compared: the matchers test
// dozens of texts per record, and a folded copy of each would cost an allocation.
template <class Unit>
bool FoldedTextContains(std::span<const Unit> text, WideStringView searchText) {
  if (text.empty()) return false;
  if (searchText.empty()) return true;
  if (searchText.size() > text.size()) return false;
  if constexpr (std::is_same_v<Unit, WCHAR>) {
    return WideFoldedTextContains(text, searchText);
  } else {
    return FoldedMatchFrom(text, 0, searchText);
  }
}

// The test with match case, as WideStringView::find makes it.
template <class Unit>
bool ExactTextContains(std::span<const Unit> text, WideStringView searchText) {
  if (searchText.empty()) return true;
  return std::search(text.begin(), text.end(), searchText.begin(), searchText.end(),
                     [](Unit unit, WCHAR wanted) { return static_cast<WCHAR>(unit) == wanted; }) != text.end();
}

template <class Unit>
bool UnitsContain(std::span<const Unit> text, WideStringView searchText) {
  if (GlobalFindOptions().searchCase != 0) return ExactTextContains(text, searchText);
  return FoldedTextContains(text, searchText);
}

}  // namespace

bool TextContains(WideStringView text, WideStringView searchText) {
  return UnitsContain(std::span<const WCHAR>(text.data(), text.size()), searchText);
}

bool AsciiTextContains(std::span<const BYTE> text, WideStringView searchText) {
  return UnitsContain(text, searchText);
}

SearchSwitches SwitchesForSearchType(DWORD searchType) {
  return {.fields = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeFieldsOnly,
          .notes = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeNotesOnly};
}

SearchSwitches CurrentSearchSwitches() { return SwitchesForSearchType(GlobalFindOptions().searchType); }
