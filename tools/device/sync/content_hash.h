// The content hash a sync keeps per file, to tell a file whose time changed
// but whose content did not: SHA-256 in hex.
#pragma once

#include <span>
#include <string>

namespace quorix::device_tool {

std::string ContentHash(std::span<const unsigned char> bytes);

}  // namespace quorix::device_tool
