// Case folding, the substring test of the matchers, and the search-type switches.
#include "find/records/text_match.h"

#include <algorithm>
#include <span>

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

// The test without match case: whether the folded text contains the (already
// folded) searchText; an empty text never matches. Unit is WCHAR, or BYTE for a
// text of ASCII bytes.
template <class Unit>
bool FoldedTextContains(std::span<const Unit> text, WideStringView searchText) {
  if (text.empty()) return false;
  if (searchText.empty()) return true;
  if (searchText.size() > text.size()) return false;
  // Folds each unit as it is compared: the matchers test dozens of texts per
  // record, and a folded copy of each would cost an allocation.
  const WCHAR first = searchText.front();
  const std::size_t last = text.size() - searchText.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (CharLowerUnit(text[at]) != first) continue;
    std::size_t matched = 1;
    while (matched < searchText.size() && CharLowerUnit(text[at + matched]) == searchText[matched]) ++matched;
    if (matched == searchText.size()) return true;
  }
  return false;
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
