// Splitting format pictures into elements and text.
#include "locale/format_picture.h"

namespace quorix::locale {
namespace {

// Extends the last token if it is text, so two text tokens never stand side by side. DropElements
// depends on this: removing one token removes the whole separator.
void AppendText(std::vector<PictureToken>& tokens, WideStringView text) {
  if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(PictureToken{});
  tokens.back().text += text;
}

}  // namespace

std::vector<PictureToken> SplitPicture(WideStringView picture, WideStringView elementLetters) {
  std::vector<PictureToken> tokens;
  std::size_t i = 0;
  while (i < picture.size()) {
    const WCHAR c = picture[i];
    if (c == u'\'') {
      // '' outside quotes is a quote; otherwise the quoted text runs to the next
      // lone quote (or the end), with '' inside standing for a quote.
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        AppendText(tokens, u"'");
        i += 2;
        continue;
      }
      // Element letters lose their meaning in here. A missing closing quote is no error; the rest
      // of the picture is then text.
      WideString quoted;
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != u'\'') {
          quoted += picture[i];
        } else if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
          quoted += u'\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      AppendText(tokens, quoted);
    } else if (elementLetters.find(c) != WideStringView::npos) {
      // The match is case-sensitive and a run ends at the first different character, so "ddMM"
      // gives two elements with no text between them.
      PictureToken element{c, 0, {}};
      while (i < picture.size() && picture[i] == c) {
        ++element.count;
        ++i;
      }
      tokens.push_back(element);
    } else {
      AppendText(tokens, picture.substr(i, 1));
      ++i;
    }
  }
  return tokens;
}

// Dropping "m" and "s" from "hh:mm:ss tt" removes each with the colon before it and leaves "hh
// tt".
std::vector<PictureToken> DropElements(const std::vector<PictureToken>& tokens, WideStringView letters) {
  std::vector<PictureToken> kept;
  bool dropNextText = false;
  for (const auto& token : tokens) {
    if (token.letter == 0) {
      if (!dropNextText) kept.push_back(token);
      dropNextText = false;
      continue;
    }
    if (letters.find(token.letter) == WideStringView::npos) {
      kept.push_back(token);
      dropNextText = false;
      continue;
    }
    // The text before the element was already kept, so it is taken back here. Directly after a
    // kept element there is no separator to remove.
    if (!kept.empty() && kept.back().letter == 0) {
      kept.pop_back();
    } else if (kept.empty()) {
      // Nothing has been kept yet, so the text that follows goes instead: "tt hh:mm" without "t"
      // becomes "hh:mm", without a leading space.
      dropNextText = true;
    }
  }
  return kept;
}

}  // namespace quorix::locale
