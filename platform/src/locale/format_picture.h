// Format pictures ("dd.MM.yyyy", "hh:mm:ss tt") split into elements and text, and
// elements dropped together with the separator that belongs to them.
#pragma once

#include <vector>

#include "platform/wide_string.h"

namespace quorix::locale {

struct PictureToken {
  WCHAR letter = 0;  // the element's letter; 0 for text
  int count = 0;     // how often the letter repeats ("dddd" = 4)
  WideString text;   // for text: the characters, quotes removed
};

// Splits a picture. Runs of one of elementLetters are elements; text in single
// quotes ('' is a quote) and every other character are text. Neighbouring pieces
// of text become one token.
std::vector<PictureToken> SplitPicture(WideStringView picture, WideStringView elementLetters);

// Leaves out the elements whose letter is in letters, each with the text before it
// (or, for an element that comes first, the text after it).
std::vector<PictureToken> DropElements(const std::vector<PictureToken>& tokens, WideStringView letters);

}  // namespace quorix::locale
