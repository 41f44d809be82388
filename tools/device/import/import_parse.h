// The one entry from file bytes to device items, for the import command and
// for fuzzing: the text is decoded (UTF-8, UTF-16 with a byte-order mark, or
// Windows-1252 when it is not UTF-8), its kind is told from its content
// (iCalendar or vCard), and the matching reader makes the items. A file too
// large or nested too deep is refused before any reader sees it. Never throws
// for any input short of running out of memory.
//
//   ParsedFile parsed = ParseImportData(bytes);
//   if (!parsed.fileError.empty()) ... nothing in the file could be read
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "import_items.h"

namespace quorix::device_tool {

// The largest file read: every reader holds the whole text and its parsed tree.
inline constexpr std::uintmax_t MaxImportBytes = std::uintmax_t{256} << 20;
// The deepest nesting of iCalendar components read (real files nest three or
// four: VCALENDAR, VEVENT, VALARM); libical frees its tree recursively.
inline constexpr int MaxImportNesting = 16;

// Why a file of this many bytes is not read; empty when its size is fine.
std::string ImportSizeError(std::uintmax_t bytes);

ParsedFile ParseImportData(std::span<const BYTE> bytes);

// 8-bit text in the named charset as UTF-8. ISO-8859-1 and US-ASCII are read as
// Windows-1252, their superset that the programs writing them mean (curly
// quotes, the euro sign), as web browsers do; false for a charset GLib does not
// know or bytes that are not text in it.
bool EightBitToUtf8(std::string_view bytes, std::string_view charset, std::string& text);
std::string Windows1252ToUtf8(std::string_view bytes);

// libical's tree of an iCalendar text (null when it holds no component), read
// in time linear in the text's length however long its lines are.
icalcomponent* ParseICalendarTree(std::string_view text);

}  // namespace quorix::device_tool
