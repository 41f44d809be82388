// Record properties as JSON, both ways. One property is an object:
//
//   {"id": "0x3A06001F", "value": "Ada"}                      string (type from the id)
//   {"id": "0x42150003", "value": 1}                           i2, ui2, i4, ui4, r8; bool: true/false
//   {"id": "0x420D0040", "value": "2024-05-01T09:30:00Z"}      filetime: UTC date-time or a raw number
//   {"id": "0x00170041", "hex": "fffe4800690021"}              blob from hex digits
//   {"id": "0x00170041", "file": "note.bin"}                   blob from a file (relative to the JSON file)
//   {"id": "0x00170041", "text": "Call back", "encoding": "utf16"}  blob holding note text
//   {"id": "0x00160041", "bits": [0, 2]}                       blob holding a category bit set
//
// "type" (i2, ui2, i4, ui4, bool, r8, string, filetime, blob) may be given and
// must then agree with the id's low 16 bits. Dumps use the same form, so a
// dumped record can be added again as it is.
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/object_store.h"
#include "platform/wide_string.h"

namespace quorix::device_tool {

using Json = nlohmann::ordered_json;

// Values for one record write; owns the strings and bytes the values point at.
class PropertyList {
 public:
  // The values point into the list's own storage: a list is never copied or moved.
  PropertyList() = default;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;

  void AddString(CEPROPID id, WideString text);
  void AddBlob(CEPROPID id, std::vector<BYTE> bytes);
  void AddInteger(CEPROPID id, std::int64_t value);
  void AddFileTime(CEPROPID id, std::uint64_t value);
  // Adds one property given as JSON; files are found relative to baseDir.
  void AddJson(const Json& property, const std::filesystem::path& baseDir);

  std::span<CEPROPVAL> values() { return values_; }
  bool empty() const { return values_.empty(); }

 private:
  std::deque<WideString> strings_;
  std::deque<std::vector<BYTE>> blobs_;
  std::vector<CEPROPVAL> values_;
};

CEPROPID ParsePropertyId(const Json& id);
// A UTC date-time "YYYY-MM-DD[THH:MM[:SS]][Z]" or a number, as a FILETIME value.
std::uint64_t ParseFileTime(const Json& value);
std::vector<BYTE> ParseHex(const std::string& hex);
// Blob bytes given as {"hex"}, {"file"} (found relative to baseDir), {"text"[,
// "encoding"]} (note text) or {"bits"} (a category bit set).
bool IsBlobSource(const Json& source);
std::vector<BYTE> BlobFromSource(const Json& source, const std::filesystem::path& baseDir);
// Bytes of a bit set over the given numbers, a whole number of 32-bit words long.
std::vector<BYTE> BitSetBytes(const std::vector<int>& bits);
// The same over a JSON list of category numbers, each a whole number from 0 to 1023.
std::vector<BYTE> BitSetFromJson(const Json& numbers);

Json PropertyToJson(const CEPROPVAL& value);
Json RecordToJson(CEOID record, std::span<const CEPROPVAL> values);

}  // namespace quorix::device_tool
