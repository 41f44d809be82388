// Fuzz target: the ink converter, which turns the bytes of a note file or a notes
// blob into text (UTF-16 and UTF-8 with or without a byte-order mark, RTF). The
// bytes go through the public conversion and, so that each reader is reached
// whatever the bytes start with, through the UTF-8, UTF-16 and RTF readers alone.
// A text handed out must be zero-terminated within what was allocated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "ink/rtf_text.h"
#include "ink/text_decoding.h"
#include "platform/heap.h"
#include "platform/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  LPWSTR text = nullptr;
  const HRESULT result = InkToString(static_cast<DWORD>(size), data, &text);
  if (SUCCEEDED(result) != (text != nullptr)) {
    std::fprintf(stderr, "ink_fuzz: result %ld with text %p\n", static_cast<long>(result), static_cast<void*>(text));
    std::abort();
  }
  if (text) {
    // Reading up to the terminator lets the address checker see a missing one.
    std::size_t units = 0;
    while (text[units] != 0) ++units;
    CoTaskMemFree(text);
  }

  const std::span<const BYTE> bytes(data, size);
  quorix::ink::DecodeUtf8(bytes);
  quorix::ink::DecodeUtf16Le(bytes);
  quorix::ink::RtfToText(bytes);
  return 0;
}
