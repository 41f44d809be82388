// Fuzz target: the device tool's .ics/.vcf import. The bytes are one imported
// file; the reader tells iCalendar from vCard by the content, so the same bytes
// are offered once as they are and once behind each kind's opening line. The
// reader promises to report every fault in the file and never to throw, so any
// exception, a crash or undefined behaviour is a finding. The process device
// gives the reader the device's time zone.
//
// What only large files show (deep nesting, long lines, many events) is
// reached from small inputs too: an input that starts with the byte 0x01 is
// expanded before it is offered. Its second byte k gives a count of 2^(k % 24);
// the rest is a unit, up to the next 0x01, repeated that often (at most
// ExpandedLimit bytes in all), and a tail after it:
//
//   "\x01\x12BEGIN:VEVENT\r\n\x01"   262,144 nested BEGIN:VEVENT lines
//   "\x01\x17x\x01\r\nEND:VCALENDAR"   a line of 8 MiB
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "fuzz_device.h"
#include "import/import_parse.h"

using namespace quorix::device_tool;

namespace {

void Parse(std::span<const BYTE> bytes) {
  try {
    ParseImportData(bytes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "calendar_import_fuzz: %s escaped the import reader\n", error.what());
    std::abort();
  }
}

void ParseBehind(const std::string& opening, const std::vector<BYTE>& data) {
  std::vector<BYTE> bytes(opening.begin(), opening.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  Parse(bytes);
}

constexpr std::size_t ExpandedLimit = std::size_t{8} << 20;

// The input itself, or what its expansion makes (see above).
std::vector<BYTE> Expanded(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[0] != 0x01) return std::vector<BYTE>(data, data + size);
  const std::size_t count = std::size_t{1} << (data[1] % 24);
  const std::uint8_t* unit = data + 2;
  const std::uint8_t* end = data + size;
  const std::uint8_t* unitEnd = std::find(unit, end, std::uint8_t{0x01});
  const auto unitSize = static_cast<std::size_t>(unitEnd - unit);
  const std::uint8_t* tail = unitEnd == end ? end : unitEnd + 1;
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; unitSize > 0 && i < count && bytes.size() + unitSize <= ExpandedLimit; ++i) bytes.insert(bytes.end(), unit, unitEnd);
  bytes.insert(bytes.end(), tail, end);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::vector<BYTE> bytes = Expanded(data, size);
  Parse(bytes);
  ParseBehind("BEGIN:VCALENDAR\r\n", bytes);
  ParseBehind("BEGIN:VCARD\r\n", bytes);
  return 0;
}
