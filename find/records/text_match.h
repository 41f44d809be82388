// Text matching as every matcher does it: unless match case is on, both the search
// text and each text compared with it are mapped one UTF-16 unit at a time through
// the platform's single-character case mapping, and the test is a plain substring
// search. Also the two switches the search type gives.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform/types.h"
#include "platform/wide_string.h"

// Maps every unit of text through the platform's single-character case mapping
// (to lower case). The workers apply it to the search text, the matchers to each
// text they compare, unless match case is on.
void CaseFold(WideString& text);
WideString CaseFolded(WideStringView text);

// True when searchText occurs in text. With SearchCase set (process find options)
// text is taken as stored; otherwise its case-folded copy is searched, and an empty
// text never matches. searchText is expected already folded by the caller.
bool TextContains(WideStringView text, WideStringView searchText);
// TextContains for a text of ASCII characters held one byte per unit (a note's
// plain text as read), without widening it.
bool AsciiTextContains(std::span<const BYTE> text, WideStringView searchText);

// A search text made ready for the many tests of one scan or re-test: the match
// case option is read and the units a test looks for first are chosen once,
// not for every text. Its tests give what TextContains and AsciiTextContains
// give under that match case.
//
//   const TextSearch search(searchText);
//   for (each text value) if (search.FoundInTerminated(value.val.lpwstr)) ...
class TextSearch {
 public:
  // searchText as the matchers take it: folded unless matchCase.
  TextSearch(WideStringView searchText, bool matchCase);
  // Under the match case of the process find options now.
  explicit TextSearch(WideStringView searchText);

  WideStringView text() const { return text_; }
  bool matchCase() const { return matchCase_; }

  bool FoundIn(WideStringView text) const;
  bool FoundIn(std::span<const BYTE> text) const;
  // FoundIn on a zero-terminated text (null: an empty one), which is measured
  // while it is searched rather than by a pass of its own.
  bool FoundInTerminated(LPCWSTR text) const;
  // Where the search text first occurs under this search's rule (folded unless
  // match case), or npos; an empty search text occurs at 0.
  std::size_t FindIn(WideStringView text) const;
  std::size_t FindIn(std::span<const BYTE> text) const;

 private:
  WideString text_;
  bool matchCase_ = false;
  bool holdsZero_ = false;  // a unit 0, which no zero-terminated text holds
  std::array<std::size_t, 2> anchors_{};  // the offsets of its two rarest units
};

// Where searchText first occurs in text unit for unit, whatever the match case
// option (for texts kept folded already): an offset, or WideStringView::npos.
// A text of bytes holds units up to 0xFF. An empty searchText occurs at 0.
std::size_t FindExactly(WideStringView text, WideStringView searchText);
std::size_t FindExactly(std::span<const BYTE> text, WideStringView searchText);

// What a SearchType value searches: fields for 0 and 1, notes for 0 and 2; any
// other value searches neither.
struct SearchSwitches {
  bool fields = false;
  bool notes = false;
};
SearchSwitches SwitchesForSearchType(DWORD searchType);
// The switches of the process find options.
SearchSwitches CurrentSearchSwitches();
