// InkToString over every form of note text and over bytes that are not text.
#include "platform/ink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wide_string.h"

namespace {

// Going through string_view drops the literal's terminator, but it also ends the data at the first
// zero byte. Cases that need a zero byte are therefore spelled as brace lists in the table.
std::vector<BYTE> Bytes(std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Puts the mark FF FE first and then each unit low byte first, so U+4E2D becomes 2D 4E. Units are
// copied without checking pairs, which lets a case carry half a surrogate pair.
std::vector<BYTE> Utf16WithBom(std::u16string_view s) {
  std::vector<BYTE> out = {0xFF, 0xFE};
  for (char16_t u : s) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  }
  return out;
}

// The first argument is taken by value, so the caller's vector, such as the shared bom8, stays
// unchanged.
std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Folds the result into one value: nullopt when InkToString fails, a string when it succeeds. A
// success without text is an empty string, which keeps "utf16 bom only" apart from "empty".
std::optional<std::u16string> Convert(const std::vector<BYTE>& bytes) {
  // Starts as a non-null marker, so the null check on the failure path proves that InkToString
  // itself cleared the output.
  LPWSTR text = reinterpret_cast<LPWSTR>(1);
  HRESULT result = InkToString(static_cast<DWORD>(bytes.size()), bytes.data(), &text);
  if (FAILED(result)) {
    EXPECT_EQ(text, nullptr);
    return std::nullopt;
  }
  EXPECT_NE(text, nullptr);
  // The text is copied before its buffer is freed. This constructor reads up to the first zero
  // unit, so the result must be terminated.
  std::u16string copy(text);
  CoTaskMemFree(text);
  return copy;
}

struct Case {
  const char* name;
  std::vector<BYTE> bytes;
  std::optional<std::u16string> text;
};

TEST(InkToStringTest, ReadsEveryTextFormAndRefusesTheRest) {
  const std::vector<BYTE> bom8 = {0xEF, 0xBB, 0xBF};
  const Case cases[] = {
      // UTF-16LE with a byte-order mark.
      {"utf16", Utf16WithBom(u"Shopping: milk\r\neggs \u00E9\u4E2D"), u"Shopping: milk\r\neggs \u00E9\u4E2D"},
      {"utf16 with terminator", Utf16WithBom(std::u16string(u"abc") + u'\0'), u"abc"},
      {"utf16 surrogate pair", Utf16WithBom(u"\U0001F600!"), u"\U0001F600!"},
      {"utf16 bom only", Utf16WithBom(u""), u""},
      {"utf16 odd length", Concat(Utf16WithBom(u"ab"), {0x41}), std::nullopt},
      {"utf16 lone surrogate", Utf16WithBom(std::u16string(1, u'\xD800') + u"x"), std::nullopt},
      {"utf16 inner zero", Utf16WithBom(std::u16string(u"a\0b", 3)), std::nullopt},
      // UTF-8 with and without a byte-order mark.
      {"utf8", Bytes("Caf\xC3\xA9 at 10:30\n\tbring notes"), u"Caf\u00E9 at 10:30\n\tbring notes"},
      {"utf8 with bom", Concat(bom8, Bytes("\xE2\x82\xAC 5")), u"\u20AC 5"},
      {"utf8 four bytes", Bytes("\xF0\x9F\x98\x80"), u"\U0001F600"},
      {"utf8 cut off", Bytes("abc\xE2\x82"), std::nullopt},
      {"utf8 overlong", Bytes("\xC0\xAF"), std::nullopt},
      {"utf8 surrogate", Bytes("\xED\xA0\x80"), std::nullopt},
      {"utf8 lone continuation", Bytes("a\x80"), std::nullopt},
      {"latin1 is not utf8", Bytes("caf\xE9"), std::nullopt},
      // RTF.
      {"rtf",
       Bytes("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}{\\colortbl ;\\red255\\green0\\blue0;}"
             "{\\*\\generator Riched20;}\\viewkind4\\uc1\\pard\\f0\\fs20 Call \\b Bob\\b0\\par "
             "about the \\cf1 budget\\cf0\\tab now\\par}"),
       u"Call Bob\r\nabout the budget\tnow\r\n"},
      {"rtf escapes", Bytes("{\\rtf1 caf\\'e9 \\'80\\{x\\}\\\\ \\~end}"), u"caf\u00E9 \u20AC{x}\\ \u00A0end"},
      {"rtf unicode", Bytes("{\\rtf1\\uc1 \\u20013?\\u25991?-\\uc2\\u-3913??x}"), u"\u4E2D\u6587-\uF0B7x"},
      {"rtf unicode without fallback", Bytes("{\\rtf1\\uc0\\u8364 5}"), u"\u20AC5"},
      {"rtf fields and pictures",
       Bytes("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} {\\pict\\wmetafile8 0102ff}"
             "{\\info{\\author Me}}done}"),
       u"link done"},
      {"rtf line breaks in source", Bytes("{\\rtf1 one\r\ntwo\\line three}"), u"onetwo\r\nthree"},
      {"rtf unclosed at end", Bytes("{\\rtf1 text"), u"text"},
      {"rtf closes too often", Bytes("{\\rtf1 a}}b"), std::nullopt},
      {"rtf bad escape", Bytes("{\\rtf1 \\'zz}"), std::nullopt},
      // Anything else.
      {"empty", {}, std::nullopt},
      {"binary", {0x00, 0x01, 0x02, 0xFF, 0x10, 0x80}, std::nullopt},
      {"ink stroke data", {0x49, 0x53, 0x46, 0x00, 0x12, 0x07, 0x03, 0x88}, std::nullopt},
      {"utf16 without bom", {'a', 0, 'b', 0}, std::nullopt},
      {"control bytes", Bytes("abc\x01" "def"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = Convert(c.bytes);
    // Must stop here on a mismatch, because the comparison below dereferences both optionals. The
    // first mismatch ends the whole test, so later cases do not run.
    ASSERT_EQ(text.has_value(), c.text.has_value()) << (text ? WideToUtf8(*text) : std::string("<nothing>"));
    if (text) {
      EXPECT_EQ(*text, *c.text) << WideToUtf8(*text);
    }
  }
}

// The array has no terminator, so the size argument alone marks where the input ends.
TEST(InkToStringTest, Arguments) {
  const BYTE data[] = {'h', 'i'};
  EXPECT_EQ(InkToString(2, data, nullptr), E_INVALIDARG);
  LPWSTR text = nullptr;
  EXPECT_EQ(InkToString(2, nullptr, &text), E_INVALIDARG);
  EXPECT_EQ(text, nullptr);
  // Zero bytes behind a valid pointer count as content without text, so the code is E_FAIL and not
  // E_INVALIDARG.
  EXPECT_EQ(InkToString(0, data, &text), E_FAIL);
  ASSERT_EQ(InkToString(2, data, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"hi");
  CoTaskMemFree(text);
}

}  // namespace
