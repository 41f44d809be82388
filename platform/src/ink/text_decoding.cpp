// UTF-8, UTF-16LE and Windows-1252 decoding for the ink converter.
#include "ink/text_decoding.h"

namespace quorix::ink {
namespace {

bool IsAllowedControl(char32_t c) { return c == u'\t' || c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r'; }

bool IsText(char32_t c) { return (c >= 0x20 && c != 0x7F) || IsAllowedControl(c); }

// Zeros are dropped only from the end; one in the middle stays and later fails IsText, so the
// whole input is refused.
template <class Unit>
std::span<const Unit> WithoutTrailingZeros(std::span<const Unit> units) {
  while (!units.empty() && units.back() == 0) units = units.first(units.size() - 1);
  return units;
}

void Append(WideString& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<WCHAR>(c));
  } else {
    // Past 16 bits a surrogate pair is needed: U+1F600 minus 0x10000 is 0xF600, whose upper bits
    // 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<WCHAR>(0xD800 + (c >> 10)));
    out.push_back(static_cast<WCHAR>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

std::optional<std::span<const BYTE>> AsciiText(std::span<const BYTE> bytes) {
  bytes = WithoutTrailingZeros(bytes);
  for (const BYTE byte : bytes) {
    if (byte >= 0x80 || !IsText(byte)) return std::nullopt;
  }
  return bytes;
}

std::optional<WideString> DecodeUtf8(std::span<const BYTE> bytes) {
  bytes = WithoutTrailingZeros(bytes);
  WideString out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const BYTE lead = bytes[i];
    int extra;
    char32_t c;
    // The smallest value that needs this length; a spelling longer than necessary is refused, such
    // as C0 80, which decodes to 0.
    char32_t minimum;
    if (lead < 0x80) {
      extra = 0, c = lead, minimum = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + extra >= bytes.size()) return std::nullopt;  // the sequence is cut off
    for (int k = 1; k <= extra; ++k) {
      const BYTE next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // Surrogate values belong to UTF-16 only, and four bytes can spell numbers past 0x10FFFF, so
    // both are checked once the value is complete.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || !IsText(c)) return std::nullopt;
    Append(out, c);
    i += 1 + extra;
  }
  return out;
}

std::optional<WideString> DecodeUtf16Le(std::span<const BYTE> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  WideString units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) units.push_back(static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8)));
  // Stripping works on whole units, so the zero high byte of a final 'A' (41 00) survives while a
  // 00 00 terminator goes. text points into units, hence the copy on return.
  auto text = WithoutTrailingZeros(std::span<const WCHAR>(units));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const WCHAR u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      // Steps over the low half just checked; visited on its own it would be refused as unpaired.
      ++i;
    } else if ((u >= 0xDC00 && u <= 0xDFFF) || !IsText(u)) {
      return std::nullopt;
    }
  }
  return WideString(text.begin(), text.end());
}

WCHAR FromWindows1252(BYTE byte) {
  static constexpr WCHAR kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80 to 0x9F go through the table: 0x80 takes entry 0, the euro sign 0x20AC, while 0xE9
  // is returned as 0x00E9.
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<WCHAR>(byte);
}

}  // namespace quorix::ink
