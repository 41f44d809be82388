// Fuzz target: the device tool's registry text import. The bytes are the text of
// a registry file applied to a temporary device; a malformed line is a ToolError
// and nothing else may escape. The data part alone is also parsed, and a value
// that parses must come back the same after being written out and parsed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz_device.h"
#include "registry_text.h"
#include "tool_error.h"

using namespace quorix::device_tool;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "registry_import_fuzz: %s\n", what.c_str());
  std::abort();
}

void CheckRoundTrip(const std::string& data) {
  RegistryValue value;
  try {
    value = ParseValueData(data);
  } catch (const ToolError&) {
    return;
  } catch (const std::logic_error&) {  // a number that does not convert; the import reports it as a ToolError
    return;
  }
  value.name = u"v";
  const std::string line = FormatValueLine(value);
  const std::string prefix = "\"v\"=";
  if (line.compare(0, prefix.size(), prefix) != 0) Fail("a value line does not start with its name: " + line);
  RegistryValue again;
  try {
    again = ParseValueData(line.substr(prefix.size()));
  } catch (const ToolError& error) {
    Fail("a written value line does not parse: " + line + ": " + error.what());
  }
  if (again.type != value.type || again.data != value.data) Fail("a value changed on the way round: " + line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ImportRegistry(text);
  } catch (const ToolError&) {
    // A malformed text is reported to the user.
  }
  CheckRoundTrip(text);

  static unsigned runs = 0;
  if (++runs % 1000 == 0) quorix::fuzzing::RenewDevice();
  return 0;
}
