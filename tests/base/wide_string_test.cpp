// UTF-8 <-> UTF-16 at the edges of the layer.
#include "platform/wide_string.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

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

// Plain ASCII is narrowed in blocks of eight: a text of every length around a
// block, with one unit beyond ASCII (two, three and four bytes, a lone
// surrogate) or the last ASCII unit at every place, appended after what the
// buffer holds.
TEST(WideString, AppendsAsUtf8AtEveryLengthAndPlaceOfTheFirstNonAsciiUnit) {
  struct Unusual {
    std::u16string units;
    std::string utf8;
  };
  const Unusual unusual[] = {
      {u"\u00FC", "\xC3\xBC"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},
      {u"\u007F", "\x7F"},
  };
  for (std::size_t length = 0; length <= 20; ++length) {
    std::u16string ascii;
    std::string expected;
    for (std::size_t i = 0; i < length; ++i) {
      ascii.push_back(static_cast<char16_t>(u'a' + i % 26));
      expected.push_back(static_cast<char>('a' + i % 26));
    }
    std::string out = "kept|";
    AppendWideAsUtf8(ascii, out);
    EXPECT_EQ(out, "kept|" + expected) << "ASCII of " << length;
    for (const Unusual& odd : unusual) {
      for (std::size_t at = 0; at <= length; ++at) {
        const std::u16string text = ascii.substr(0, at) + odd.units + ascii.substr(at) + u"z";
        const std::string wanted = expected.substr(0, at) + odd.utf8 + expected.substr(at) + "z";
        out = "kept|";
        AppendWideAsUtf8(text, out);
        EXPECT_EQ(out, "kept|" + wanted) << "length " << length << ", odd unit at " << at;
        EXPECT_EQ(WideToUtf8(text), wanted);
      }
    }
  }
}

TEST(WideString, LengthOfZeroTerminatedText) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u""), 0u);
  EXPECT_EQ(WideLength(u"Tasks"), 5u);
  EXPECT_EQ(WideView(u"ab\0c"), u"ab");
}

// The length is measured in blocks: every start within a block, every end, and
// units that look like a terminator in one byte only must all count right.
TEST(WideString, LengthAtEveryAlignmentAndEnd) {
  alignas(64) WCHAR buffer[128];
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t length = 0; length < 48; ++length) {
      std::fill(std::begin(buffer), std::end(buffer), WCHAR{0x0100});  // a zero low byte
      buffer[start + length] = 0;
      if (start > 0) buffer[start - 1] = 0;  // a terminator before the text is not its end
      ASSERT_EQ(WideLength(buffer + start), length) << "start " << start << " length " << length;
    }
  }
}

// A text that ends at the last unit of a page is measured without touching the
// next page, which here cannot be read.
TEST(WideString, LengthOfTextEndingAtAPageEnd) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
  auto* units = static_cast<WCHAR*>(pages);
  const std::size_t count = page / sizeof(WCHAR);
  std::fill(units, units + count, WCHAR{u'x'});
  units[count - 1] = 0;
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 300u}) {
    EXPECT_EQ(WideLength(units + count - 1 - length), length);
  }
  munmap(pages, 2 * page);
}

}  // namespace
