// Encoding note text for note files and notes blobs.
#include "note_files.h"

#include "platform/wide_string.h"
#include "tool_error.h"

namespace quorix::device_tool {

// Turns note text into the bytes of a notes blob, choosing the form by the encoding name; an empty
// name means UTF-16, and an unknown one throws ToolError.
std::vector<BYTE> EncodeNoteText(const std::string& utf8Text, const std::string& encoding) {
  if (encoding.empty() || encoding == "utf16") {
    std::vector<BYTE> bytes = {0xFF, 0xFE};
    for (WCHAR unit : Utf8ToWide(utf8Text)) {
      // Low byte first, to match the FF FE mark: U+20AC becomes AC 20.
      bytes.push_back(static_cast<BYTE>(unit & 0xFF));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
  }
  if (encoding == "utf8" || encoding == "rtf") return std::vector<BYTE>(utf8Text.begin(), utf8Text.end());
  throw ToolError("unknown note encoding '" + encoding + "' (utf16, utf8 or rtf)");
}

}  // namespace quorix::device_tool
