// Decoding an import file and handing it to the iCalendar or vCard reader.
#include "import_parse.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "calendar_import.h"
#include "platform/wide_string.h"
#include "vcard_import.h"

namespace quorix::device_tool {
namespace {

std::string Latin1ToUtf8(std::span<const BYTE> bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const BYTE b : bytes) {
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

std::string Utf16ToUtf8(std::span<const BYTE> bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
  }
  return WideToUtf8(units);
}

// Where a line beginning with the marker first occurs, ignoring case; npos if nowhere.
std::size_t FindLineStart(const std::string& text, std::string_view marker) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t begin = at;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    if (text.size() - begin >= marker.size() &&
        std::equal(marker.begin(), marker.end(), text.begin() + static_cast<std::ptrdiff_t>(begin),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; })) {
      return begin;
    }
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string::npos;
}

}  // namespace

bool DecodeImportText(std::span<const BYTE> bytes, std::string& text) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text = Utf16ToUtf8(bytes.subspan(2), false);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    text = Utf16ToUtf8(bytes.subspan(2), true);
  } else {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
    if (std::find(bytes.begin(), bytes.end(), BYTE{0}) != bytes.end()) return false;
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    text = g_utf8_validate(data, static_cast<gssize>(bytes.size()), nullptr) ? std::string(data, bytes.size())
                                                                          : Latin1ToUtf8(bytes);
  }
  return text.find('\0') == std::string::npos;
}

ParsedFile ParseImportData(std::span<const BYTE> bytes) {
  std::string text;
  if (!DecodeImportText(bytes, text)) {
    ParsedFile out;
    out.fileError = "not a text file";
    return out;
  }
  const std::size_t calendar = FindLineStart(text, "BEGIN:VCALENDAR");
  const std::size_t card = FindLineStart(text, "BEGIN:VCARD");
  if (calendar == std::string::npos && card == std::string::npos) {
    ParsedFile out;
    out.fileError = "neither iCalendar (no line BEGIN:VCALENDAR) nor vCard (no line BEGIN:VCARD)";
    return out;
  }
  return calendar < card ? ParseCalendar(text) : ParseContacts(text);
}

}  // namespace quorix::device_tool
