// Case folding, the substring test of the matchers, and the search-type switches.
#include "find/records/text_match.h"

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

bool TextContains(WideStringView text, WideStringView searchText) {
  if (GlobalFindOptions().searchCase != 0) return text.find(searchText) != WideStringView::npos;
  if (text.empty()) return false;
  return CaseFolded(text).find(searchText) != WideString::npos;
}

SearchSwitches SwitchesForSearchType(DWORD searchType) {
  return {.fields = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeFieldsOnly,
          .notes = searchType == SearchTypeFieldsAndNotes || searchType == SearchTypeNotesOnly};
}

SearchSwitches CurrentSearchSwitches() { return SwitchesForSearchType(GlobalFindOptions().searchType); }
