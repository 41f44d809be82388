// Note text as bytes, in the forms the ink converter reads: UTF-16LE with a
// byte-order mark (what the handheld writes), UTF-8, or RTF (the text taken
// as RTF source and stored as it is).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace quorix::device_tool {

// encoding: "utf16" (the default when empty), "utf8" or "rtf".
std::vector<BYTE> EncodeNoteText(const std::string& utf8Text, const std::string& encoding);

}  // namespace quorix::device_tool
