// UTF-8 <-> UTF-16 at the edges of the layer.
#include "platform/wide_string.h"

#include <gtest/gtest.h>

namespace {

// Checks conversion between UTF-8 and UTF-16 in both directions against one table of pairs, then
// the one-way results for malformed input, and last how the length and view helpers stop at the
// first zero unit.
struct RoundTrip {
  const char* utf8;
  std::u16string utf16;
};

TEST(WideString, ConvertsBothWaysAcrossPlanes) {
  const RoundTrip cases[] = {
      {"", u""},
      {"Find", u"Find"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WideString, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToWide("a\xC3"), u"a\uFFFD");               // truncated sequence
  // Both bytes of the overlong form collapse into one replacement character, not one for each
  // byte; the same goes for the three bytes of the surrogate below.
  EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD");             // overlong NUL
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80x"), u"\uFFFDx");       // encoded surrogate
  EXPECT_EQ(Utf8ToWide("\xFFz"), u"\uFFFDz");               // invalid lead byte
  EXPECT_EQ(WideToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(WideString, LengthOfZeroTerminatedText) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u""), 0u);
  EXPECT_EQ(WideLength(u"Tasks"), 5u);
  EXPECT_EQ(WideView(u"ab\0c"), u"ab");
}

}  // namespace
