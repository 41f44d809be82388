// Decoding an import file, checking its bounds and handing it to the iCalendar
// or vCard reader.
#include "import_parse.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "calendar_import.h"
#include "platform/wide_string.h"
#include "vcard_import.h"

namespace quorix::device_tool {
namespace {

std::string Utf16ToUtf8(std::span<const BYTE> bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
  }
  return WideToUtf8(units);
}

bool EqualsNoCase(std::string_view text, std::string_view upperWord) {
  return text.size() == upperWord.size() &&
         std::equal(text.begin(), text.end(), upperWord.begin(),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Where a line beginning with the marker (in upper case) first occurs, ignoring
// the case of the text; npos if nowhere.
std::size_t FindLineStart(std::string_view text, std::string_view marker) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t begin = at;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    if (EqualsNoCase(text.substr(begin, marker.size()), marker)) return begin;
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::string_view::npos;
}

// How deep the BEGIN: and END: lines of an iCalendar text nest. Lines are taken
// as libical takes them: a line that starts with a space or tab continues the
// one before, and a property's name ends at its first ';' or ':'.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  std::string name;
  bool nameDone = true;
  const auto endLine = [&] {
    if (EqualsNoCase(name, "BEGIN")) deepest = std::max(deepest, ++depth);
    if (EqualsNoCase(name, "END") && depth > 0) --depth;
    name.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      line.remove_prefix(1);
    } else {
      endLine();
      nameDone = false;
    }
    // Only the first few letters matter: BEGIN and END are short.
    for (std::size_t i = 0; i < line.size() && !nameDone; ++i) {
      if (line[i] == ';' || line[i] == ':' || line[i] == '\r') {
        nameDone = line[i] != '\r';
      } else if (name.size() < 8) {
        name += line[i];
      }
    }
  }
  endLine();
  return deepest;
}

// The pieces of one text that libical's parser asks for, as fgets gives them
// (up to the end of a line, at most size - 1 characters). The end of the
// current line is found once, so a line of any length is read in linear time.
struct LineSource {
  std::string_view text;
  std::size_t at = 0;
  std::size_t lineEnd = 0;  // one past the current line's '\n'

  static char* Next(char* out, std::size_t size, void* data) {
    auto& source = *static_cast<LineSource*>(data);
    if (source.at >= source.text.size() || size < 2) return nullptr;
    if (source.at >= source.lineEnd) {
      const void* newline = std::memchr(source.text.data() + source.at, '\n', source.text.size() - source.at);
      source.lineEnd = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - source.text.data()) + 1
                               : source.text.size();
    }
    const std::size_t count = std::min(size - 1, source.lineEnd - source.at);
    std::memcpy(out, source.text.data() + source.at, count);
    out[count] = '\0';
    source.at += count;
    return out;
  }
};

struct ParserFree {
  void operator()(icalparser* parser) const { icalparser_free(parser); }
};

constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

ParsedFile FileError(std::string text) {
  ParsedFile out;
  out.fileError = std::move(text);
  return out;
}

bool IsUtf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

}  // namespace

std::string ImportSizeError(std::uintmax_t bytes) {
  if (bytes <= MaxImportBytes) return {};
  return "larger than " + std::to_string(MaxImportBytes >> 20) + " MiB (" + std::to_string(bytes) +
         " bytes): not read; split it into smaller files";
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const char32_t code = b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : b;
    char units[6];
    text.append(units, static_cast<std::size_t>(g_unichar_to_utf8(code, units)));
  }
  return text;
}

bool EightBitToUtf8(std::string_view bytes, std::string_view charset, std::string& text) {
  for (const char* latin : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "LATIN-1", "L1", "CP1252", "WINDOWS-1252",
                            "US-ASCII", "ASCII"}) {
    if (EqualsNoCase(charset, latin)) {
      text = Windows1252ToUtf8(bytes);
      return true;
    }
  }
  const std::string from(charset);
  gsize written = 0;
  std::unique_ptr<gchar, decltype(&g_free)> converted(
      g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", from.c_str(), nullptr, &written, nullptr), g_free);
  if (!converted) return false;
  text.assign(converted.get(), written);
  return true;
}

icalcomponent* ParseICalendarTree(std::string_view text) {
  std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
  if (!parser) return nullptr;
  LineSource source{text};
  icalparser_set_gen_data(parser.get(), &source);
  return icalparser_parse(parser.get(), &LineSource::Next);
}

ParsedFile ParseImportData(std::span<const BYTE> bytes) {
  if (std::string tooLarge = ImportSizeError(bytes.size()); !tooLarge.empty()) return FileError(tooLarge);
  // The text as it is in the file; decodedText holds it when it had to be decoded.
  std::string decodedText;
  bool unicode = false;  // read from UTF-16: the text names no charset of its own
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    decodedText = Utf16ToUtf8(bytes.subspan(2), bytes[0] == 0xFE);
    unicode = true;
  } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes = bytes.subspan(3);
  }
  std::string_view text = unicode ? std::string_view(decodedText)
                                  : std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) return FileError("not a text file");

  const std::size_t calendar = FindLineStart(text, "BEGIN:VCALENDAR");
  const std::size_t card = FindLineStart(text, "BEGIN:VCARD");
  if (calendar == std::string_view::npos && card == std::string_view::npos) {
    return FileError("neither iCalendar (no line BEGIN:VCALENDAR) nor vCard (no line BEGIN:VCARD)");
  }
  // A vCard names the charset of each of its values; its reader decodes them.
  if (card < calendar) return ParseContacts(text, unicode ? CardText::Unicode : CardText::Bytes);

  if (!unicode && !IsUtf8(text)) {
    decodedText = Windows1252ToUtf8(text);
    text = decodedText;
  }
  if (NestingDepth(text) > MaxImportNesting) {
    return FileError("components nested more than " + std::to_string(MaxImportNesting) +
                     " deep (BEGIN: lines without their END:): not read");
  }
  return ParseCalendar(text);
}

}  // namespace quorix::device_tool
