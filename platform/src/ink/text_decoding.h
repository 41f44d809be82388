// Strict decoding of note text: every byte must belong to a well-formed
// character, and the text may not hold control characters other than the
// ones text files use (tab, line feed, vertical tab, form feed, carriage
// return); a run of zero units at the very end (a stored terminator) is
// allowed and dropped. Anything else is not text.
#pragma once

#include <optional>
#include <span>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::ink {

std::optional<WideString> DecodeUtf8(std::span<const BYTE> bytes);
// When every byte (a run of zeros at the end aside) is an ASCII character that
// DecodeUtf8 takes, those bytes: the text DecodeUtf8 gives, one byte per unit.
std::optional<std::span<const BYTE>> AsciiText(std::span<const BYTE> bytes);
std::optional<WideString> DecodeUtf16Le(std::span<const BYTE> bytes);

// One byte of Windows-1252 as UTF-16 (bytes the code page leaves undefined
// keep their value).
WCHAR FromWindows1252(BYTE byte);

}  // namespace quorix::ink
