// Keys that find an imported item again when its file has no UID: made from
// the item's own texts, so the same item in the same file gets the same key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace quorix::device_tool {

// "<kind>:" and a 64-bit FNV-1a hash of the parts (fixed, unlike std::hash).
inline std::string KeyWithoutUid(const char* kind, std::initializer_list<std::string> parts) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::string& part : parts) {
    for (const unsigned char c : part + '\x1f') {
      hash ^= c;
      hash *= 0x100000001b3ull;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kind) + ":" + text;
}

}  // namespace quorix::device_tool
