// The ink library's text conversion: the bytes of a note file or of a notes
// blob in, the note's text out. Notes hold plain text (UTF-16LE with a
// byte-order mark, or UTF-8 with or without one) or RTF; for RTF the text is
// kept and formatting, font and colour tables and other destinations are
// dropped, a paragraph or line break becomes "\r\n", a tab "\t", and \uN and
// \'xx (Windows-1252) escapes are decoded. Any other bytes (drawn ink, binary
// data, broken UTF-8, UTF-16 of odd length, ...) give no text.
//
// Example:
//   LPWSTR text = nullptr;
//   if (SUCCEEDED(InkToString(size, bytes, &text))) { ...; CoTaskMemFree(text); }
#pragma once

#include <optional>
#include <span>

#include "platform/heap.h"
#include "platform/types.h"

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// On success *text receives a newly allocated zero-terminated string (free it
// with CoTaskMemFree) and the result is S_OK. Otherwise *text is null and the
// result is E_FAIL (bytes that hold no text), E_INVALIDARG or E_OUTOFMEMORY.
HRESULT InkToString(DWORD byteCount, const BYTE* data, LPWSTR* text);

namespace quorix {

// When InkToString would give the bytes themselves, each byte widened to one
// unit (plain text of ASCII characters only, not RTF), those bytes without the
// zeros that end them; otherwise nothing. A search can then look through the
// bytes without converting them.
std::optional<std::span<const BYTE>> PlainAsciiInkText(std::span<const BYTE> bytes);

}  // namespace quorix
