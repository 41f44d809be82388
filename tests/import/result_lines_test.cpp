// The rows quorix-search prints: each text on one line (tabs and line ends
// become spaces) in UTF-8, whatever its length, so that the eight-unit copy and
// the unit-by-unit rest agree with a plain conversion.
#include "result_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorix::search_tool::AppendTextLine;

// What a row's text should read: the UTF-8 of the text with tabs and line ends as spaces.
std::string Expected(const WideString& text) {
  std::string line = WideToUtf8(text);
  for (char& c : line) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

TEST(ResultLines, TextsOfEveryLengthStayOnOneLine) {
  const WideString pieces[] = {u"a", u"\t", u"\n", u"\r", u"Z", u"\u00e9", u"\u212a", u" "};
  for (const WideString& special : pieces) {
    for (std::size_t length = 0; length <= 20; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        WideString text(length, u'x');
        text.insert(at, special);
        FindResult result;
        result.kind = ItemKind::Contact;
        result.label = u"Contact";
        result.description = text;
        result.detail = text + u"\t" + text;
        result.date = 0;
        std::string row = "before|";
        AppendTextLine(result, row);
        EXPECT_EQ(row, "before|Contact\t" + Expected(text) + "\t" + Expected(result.detail) + "\t")
            << WideToUtf8(text);
      }
    }
  }
}

}  // namespace
