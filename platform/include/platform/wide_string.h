// Text in the layer is UTF-16, as on the handheld. UTF-8 appears only at the
// edges (host file names, SQLite, Pango, the command line of the host process);
// these helpers convert there. Invalid input never fails: unpaired surrogates and
// broken UTF-8 sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

using WideString = std::u16string;
using WideStringView = std::u16string_view;

// UTF-8 -> UTF-16.
WideString Utf8ToWide(std::string_view utf8);

// UTF-16 -> UTF-8.
std::string WideToUtf8(WideStringView wide);
// The same, appended to out: a writer of many texts reuses one buffer.
void AppendWideAsUtf8(WideStringView wide, std::string& out);

// Whether every byte is ASCII: such a UTF-8 text converts unit for unit, and
// back to the same bytes.
bool IsAscii(std::string_view utf8);

// Length of a zero-terminated UTF-16 text in units; 0 for a null pointer.
std::size_t WideLength(LPCWSTR text);

// A view of a zero-terminated UTF-16 text; empty for a null pointer.
inline WideStringView WideView(LPCWSTR text) { return text ? WideStringView(text, WideLength(text)) : WideStringView(); }

// Writing a literal as u"..." in the programs gives const char16_t*, which is LPCWSTR.
