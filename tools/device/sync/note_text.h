// Plain-text and Markdown files of a source as the device's note files: where
// the note goes (\My Documents\<source>\<sub-folders>\<title>.pwi, the title
// being the file name without its extension) and what it holds (the text as
// UTF-16 with a byte-order mark, which the notes search reads).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::device_tool {

// Whether the file is one a source turns into a note (.txt, .md).
bool IsTextNoteFile(const std::filesystem::path& file);

// The note's device path for a file found at `relative` below its source root.
WideString NotePath(const std::string& sourceName, const std::filesystem::path& relative);

struct NoteBytes {
  std::vector<BYTE> bytes;  // the note file's content
  std::string notice;       // set when the text was not UTF-8 and how it was read
};

// UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or
// else Windows-1252 (Latin-1's superset), which the notice then names. Nothing
// for bytes that hold no text (a NUL byte in 8-bit text).
std::optional<NoteBytes> NoteFromText(std::span<const BYTE> bytes);

}  // namespace quorix::device_tool
