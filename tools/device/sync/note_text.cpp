// Turning text files into note files (see note_text.h).
#include "note_text.h"

#include <glib.h>

#include <utility>

#include "import/import_command.h"
#include "import/import_parse.h"
#include "note_files.h"

namespace quorix::device_tool {

// Sorts out which host files become notes, where each note goes and which bytes it holds, with no
// state shared between the steps. In a sync the ending is checked first, then the bytes are
// converted, and the path is built only once that has worked.
bool IsTextNoteFile(const std::filesystem::path& file) {
  const std::string ending = LowerCaseExtension(file);
  return ending == ".txt" || ending == ".md";
}

WideString NotePath(const std::string& sourceName, const std::filesystem::path& relative) {
  WideString path = u"\\My Documents\\" + Utf8ToWide(sourceName);
  const std::filesystem::path folder = relative.parent_path();
  // For source Trips and relative 2024/rome.md the result is \My Documents\Trips\2024\rome.pwi; a
  // file directly in the source has an empty parent, so the loop adds nothing.
  for (const auto& part : folder) path += u"\\" + Utf8ToWide(part.string());
  return path + u"\\" + Utf8ToWide(relative.stem().string()) + u".pwi";
}

std::optional<NoteBytes> NoteFromText(std::span<const BYTE> bytes) {
  NoteBytes note;
  // UTF-16 with a byte-order mark is what the notes search reads: kept as it is, little-endian.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    note.bytes.assign(bytes.begin(), bytes.end());
    if (bytes[0] == 0xFE) {
      for (std::size_t at = 0; at + 1 < note.bytes.size(); at += 2) std::swap(note.bytes[at], note.bytes[at + 1]);
    }
    note.notice = "read as UTF-16 (byte-order mark)";
    return note;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Must come before the UTF-8 check: g_utf8_validate rejects a zero byte within a given length,
  // so such data would otherwise be read as Windows-1252.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    note.bytes = EncodeNoteText(std::string(text), "utf16");
  } else {
    note.bytes = EncodeNoteText(Windows1252ToUtf8(text), "utf16");
    note.notice = "not UTF-8; read as Windows-1252";
  }
  return note;
}

}  // namespace quorix::device_tool
