// The one entry from file bytes to device items, for the import command and
// for fuzzing: the text is decoded (UTF-8, UTF-16 with a byte-order mark, or
// Latin-1 when it is not UTF-8), its kind is told from its content (iCalendar or
// vCard), and the matching reader makes the items. Never throws for any input
// short of running out of memory.
//
//   ParsedFile parsed = ParseImportData(bytes);
//   if (!parsed.fileError.empty()) ... nothing in the file could be read
#pragma once

#include <span>
#include <string>

#include "import_items.h"

namespace quorix::device_tool {

// The file's text as UTF-8; false (and nothing) for data that is no text.
bool DecodeImportText(std::span<const BYTE> bytes, std::string& text);

ParsedFile ParseImportData(std::span<const BYTE> bytes);

}  // namespace quorix::device_tool
