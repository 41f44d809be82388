// Fuzz target: the device tool's .ics/.vcf import. The bytes are one imported
// file; the reader tells iCalendar from vCard by the content, so the same bytes
// are offered once as they are and once behind each kind's opening line. The
// reader promises to report every fault in the file and never to throw, so any
// exception, a crash or undefined behaviour is a finding. The process device
// gives the reader the device's time zone.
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

void ParseBehind(const std::string& opening, const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(opening.begin(), opening.end());
  bytes.insert(bytes.end(), data, data + size);
  Parse(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  Parse(std::span<const BYTE>(data, size));
  ParseBehind("BEGIN:VCALENDAR\r\n", data, size);
  ParseBehind("BEGIN:VCARD\r\n", data, size);
  return 0;
}
