// Turning text files into note files (see note_text.h).
#include "note_text.h"

#include <glib.h>

#include <algorithm>

#include "import/import_parse.h"
#include "note_files.h"

namespace quorix::device_tool {

bool IsTextNoteFile(const std::filesystem::path& file) {
  std::string ending = file.extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending == ".txt" || ending == ".md";
}

WideString NotePath(const std::string& sourceName, const std::filesystem::path& relative) {
  WideString path = u"\\My Documents\\" + Utf8ToWide(sourceName);
  const std::filesystem::path folder = relative.parent_path();
  for (const auto& part : folder) path += u"\\" + Utf8ToWide(part.string());
  return path + u"\\" + Utf8ToWide(relative.stem().string()) + u".pwi";
}

std::optional<NoteBytes> NoteFromText(std::span<const BYTE> bytes) {
  NoteBytes note;
  const bool marked = bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
  if (marked) {
    note.notice = "read as UTF-16 (byte-order mark)";
  } else if (!g_utf8_validate(reinterpret_cast<const char*>(bytes.data()), static_cast<gssize>(bytes.size()), nullptr)) {
    note.notice = "not UTF-8; read as Latin-1";
  }
  std::string text;
  if (!DecodeImportText(bytes, text)) return std::nullopt;
  note.bytes = EncodeNoteText(text, "utf16");
  return note;
}

}  // namespace quorix::device_tool
