// InkToString: picks the form of the bytes and hands the text out on the task
// allocator, as the ink library does.
#include "platform/ink.h"

#include <cstring>
#include <span>

#include "ink/rtf_text.h"
#include "ink/text_decoding.h"

namespace quorix::ink {
namespace {

std::optional<WideString> TextOf(std::span<const BYTE> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return DecodeUtf16Le(bytes.subspan(2));
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes = bytes.subspan(3);
    if (LooksLikeRtf(bytes)) return RtfToText(bytes);
    return DecodeUtf8(bytes);
  }
  if (LooksLikeRtf(bytes)) return RtfToText(bytes);
  return DecodeUtf8(bytes);
}

}  // namespace
}  // namespace quorix::ink

namespace quorix {

std::optional<std::span<const BYTE>> PlainAsciiInkText(std::span<const BYTE> bytes) {
  // A byte-order mark is not ASCII, so only RTF needs looking for.
  if (bytes.empty() || ink::LooksLikeRtf(bytes)) return std::nullopt;
  return ink::AsciiText(bytes);
}

}  // namespace quorix

HRESULT InkToString(DWORD byteCount, const BYTE* data, LPWSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  if (!data && byteCount) return E_INVALIDARG;
  if (byteCount == 0) return E_FAIL;  // no bytes hold no text
  auto decoded = quorix::ink::TextOf(std::span<const BYTE>(data, byteCount));
  if (!decoded) return E_FAIL;
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((decoded->size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, decoded->data(), decoded->size() * sizeof(WCHAR));
  out[decoded->size()] = 0;
  *text = out;
  return S_OK;
}
