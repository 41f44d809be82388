// Fuzz target: the device tool's .ics/.vcf import. The bytes are one imported
// file; the reader tells iCalendar from vCard by the content, so the same bytes
// are offered once as they are and once behind each kind's opening line. The
// reader promises to report every fault in the file and never to throw, so any
// exception, a crash or undefined behaviour is a finding. The process device
// gives the reader the device's time zone.
//
// What only large files show (deep nesting, long lines, long rules, many events
// or cards) is reached from small inputs too: an input that starts with the
// byte 0x01 is expanded, and offered as it then is (its head carries its
// opening lines). Its second byte k gives a count of 2^(k % 24); then come a
// head ending with the byte 0x02 (when a 0x02 comes before the next 0x01), a
// unit up to the next 0x01, repeated that often (at most ExpandedLimit bytes of
// repeats), and a tail:
//
//   "\x01\x12BEGIN:VCALENDAR\r\n\x02BEGIN:VEVENT\r\n\x01"
//       a calendar of 262,144 nested BEGIN:VEVENT lines
//   "\x01\x17BEGIN:VCARD\r\nFN:\x02x\x01\r\nEND:VCARD\r\n"
//       a card whose name is a line of 8 MiB
//   "\x01\x0cBEGIN:VCALENDAR\r\n...RRULE:FREQ=YEARLY;BYMONTH=1\x02,2\x01;COUNT=3\r\n..."
//       a rule listing 4,096 months
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void ParseBehind(const std::string& opening, std::span<const BYTE> data) {
  std::vector<BYTE> bytes(opening.begin(), opening.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  Parse(bytes);
}

constexpr std::uint8_t ExpandMark = 0x01;
constexpr std::uint8_t HeadEnd = 0x02;
constexpr std::size_t ExpandedLimit = std::size_t{8} << 20;

bool IsExpansion(std::span<const std::uint8_t> input) { return input.size() >= 2 && input[0] == ExpandMark; }

// What an expansion makes (see above). The unit is copied once and then the
// filled part over the rest, doubling each time: an expansion of 8 MiB costs a
// few dozen copies, not millions of instrumented inserts, so that the fuzzer's
// time goes to reading large files rather than to making them.
std::vector<BYTE> Expanded(std::span<const std::uint8_t> input) {
  const std::size_t count = std::size_t{1} << (input[1] % 24);
  std::span<const std::uint8_t> rest = input.subspan(2);
  const auto mark = std::find(rest.begin(), rest.end(), ExpandMark);
  const auto headEnd = std::find(rest.begin(), mark, HeadEnd);
  const std::span<const std::uint8_t> head(rest.begin(), headEnd);
  const std::span<const std::uint8_t> unit(headEnd == mark ? rest.begin() : headEnd + 1, mark);
  const std::span<const std::uint8_t> tail(mark == rest.end() ? mark : mark + 1, rest.end());

  const std::size_t repeated = unit.empty() ? 0 : std::min(count, ExpandedLimit / unit.size()) * unit.size();
  std::vector<BYTE> bytes(head.size() + repeated + tail.size());
  BYTE* const repeats = bytes.data() + head.size();
  std::copy(head.begin(), head.end(), bytes.begin());
  if (repeated > 0) std::copy(unit.begin(), unit.end(), repeats);
  for (std::size_t filled = unit.size(); filled < repeated;) {
    const std::size_t copied = std::min(filled, repeated - filled);
    std::memcpy(repeats + filled, repeats, copied);
    filled += copied;
  }
  std::copy(tail.begin(), tail.end(), repeats + repeated);
  return bytes;
}

}  // namespace

// evolution-data-server's vCard parser drops the buffer of a GString of its own
// on malformed lines; the import cannot reach it to free it. glib is built
// without frame pointers, so the fast unwinder sees such a leak only as far as
// glib's g_realloc, and the full unwinder that would see the parser costs the
// fuzzer nine in ten of its runs. Buffers grown by g_realloc are left out of
// the leak check here: the import frees what glib hands it through owners, and
// its own allocations (new, malloc, containers, GObjects) are still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:g_realloc\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::span<const std::uint8_t> input(data, size);
  if (IsExpansion(input)) {
    Parse(Expanded(input));
    return 0;
  }
  Parse(input);
  ParseBehind("BEGIN:VCALENDAR\r\n", input);
  ParseBehind("BEGIN:VCARD\r\n", input);
  return 0;
}
