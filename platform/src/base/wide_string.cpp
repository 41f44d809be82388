// UTF-8 <-> UTF-16 conversion at the edges of the layer.
#include "platform/wide_string.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Converts text between UTF-8 and UTF-16 by decoding one code point at a time and encoding it
// again with the Append helpers. Malformed input does not stop a conversion: the bad part becomes
// U+FFFD and decoding goes on after it. Neither direction reports that a replacement took place.
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Subtracting 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 gives 0xF600, then
    // 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this sequence length. It exposes overlong forms such as C0 80,
    // which decodes to 0 but needs only one byte.
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra) && i + j < utf8.size(); ++j) {
      auto next = static_cast<unsigned char>(utf8[i + j]);
      // The byte that breaks the sequence is not consumed: E2 82 41 stops with j at 2, yields one
      // U+FFFD, and 41 is then read as 'A'.
      if ((next & 0xC0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (j != static_cast<std::size_t>(extra) + 1 || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    AppendUtf16(out, cp);
    i += j;
  }
  return out;
}

namespace {

// Eight UTF-16 units and the eight bytes they narrow to (the compiler's
// portable vector types).
using UnitBlock = std::uint16_t __attribute__((vector_size(16)));
using ByteBlock = char __attribute__((vector_size(8)));
constexpr std::size_t BlockUnits = sizeof(UnitBlock) / sizeof(std::uint16_t);

// How many units from the start are ASCII: the texts of a device are mostly
// plain ASCII, looked at eight units at a time.
std::size_t AsciiUnitsAtStart(WideStringView wide) {
  std::size_t at = 0;
  for (; at + BlockUnits <= wide.size(); at += BlockUnits) {
    UnitBlock block;
    std::memcpy(&block, wide.data() + at, sizeof block);
    const UnitBlock beyond = block > static_cast<std::uint16_t>(0x7F);
    std::uint64_t halves[2];
    std::memcpy(halves, &beyond, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  while (at < wide.size() && wide[at] < 0x80) ++at;
  return at;
}

}  // namespace

void AppendWideAsUtf8(WideStringView wide, std::string& out) {
  // The ASCII start narrows unit for unit, eight at a time; the rest is encoded.
  const std::size_t ascii = AsciiUnitsAtStart(wide);
  const std::size_t start = out.size();
  out.resize(start + ascii);
  char* const to = out.data() + start;
  std::size_t at = 0;
  for (; at + BlockUnits <= ascii; at += BlockUnits) {
    UnitBlock block;
    std::memcpy(&block, wide.data() + at, sizeof block);
    const ByteBlock bytes = __builtin_convertvector(block, ByteBlock);
    std::memcpy(to + at, &bytes, sizeof bytes);
  }
  for (; at < ascii; ++at) to[at] = static_cast<char>(wide[at]);
  for (std::size_t i = ascii; i < wide.size(); ++i) {
    char32_t unit = wide[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
}

bool IsAscii(std::string_view utf8) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string WideToUtf8(WideStringView wide) {
  std::string out;
  AppendWideAsUtf8(wide, out);
  return out;
}

namespace {

std::size_t LengthUnitByUnit(LPCWSTR text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

#if defined(__SSE2__)
// Eight units at a time: the search measures every text of every record it
// reads. The loads are aligned to 16 bytes, so none reaches into a page the
// text does not touch; the bytes they read beyond the terminator (or before
// the text, in the first block) are never looked at, which the address checker
// cannot know, so it leaves this function alone; so does the thread checker,
// which would take the bytes beyond the text, written by other threads, for
// shared data. A text at an odd address (units straddling the lanes) is
// measured unit by unit.
__attribute__((no_sanitize("address", "thread"))) std::size_t WideLength(LPCWSTR text) {
  if (!text) return 0;
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  if (address & 1) return LengthUnitByUnit(text);
  const auto* block = reinterpret_cast<const __m128i*>(address & ~std::uintptr_t{15});
  const __m128i zero = _mm_setzero_si128();
  // One bit per byte of the block; the bytes in front of the text are masked off.
  unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)));
  mask &= ~0u << (address & 15);
  while (mask == 0) {
    ++block;
    mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)));
  }
  const auto end = reinterpret_cast<std::uintptr_t>(block) + static_cast<unsigned>(__builtin_ctz(mask));
  return (end - address) / sizeof(WCHAR);
}
#else
std::size_t WideLength(LPCWSTR text) { return text ? LengthUnitByUnit(text) : 0; }
#endif
