// Fuzz target: the device tool's JSON loader. The bytes are a device description;
// one that parses is loaded into a temporary device. Every mistake in it must come
// back as a ToolError (the message the tool prints); any other exception, a crash
// or undefined behaviour is a finding. Descriptions naming host files ("file") are
// passed over: they would let the fuzzer read any file of the machine, /dev/zero
// included, which says nothing about the loader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "device_json.h"
#include "fuzz_device.h"
#include "tool_error.h"

using namespace quorix::device_tool;

namespace {

bool NamesHostFile(const Json& value) {
  if (value.is_object()) {
    if (value.contains("file")) return true;
    for (const auto& [key, item] : value.items()) {
      if (NamesHostFile(item)) return true;
    }
  } else if (value.is_array()) {
    for (const Json& item : value) {
      if (NamesHostFile(item)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const Json description = Json::parse(data, data + size, nullptr, false);
  if (description.is_discarded() || NamesHostFile(description)) return 0;
  try {
    LoadDevice(description, quorix::fuzzing::ProcessDevice().path());
  } catch (const ToolError&) {
    // A mistake in the description, reported to the user.
  } catch (const std::exception& error) {
    std::fprintf(stderr, "device_json_fuzz: %s escaped the loader instead of a ToolError\n", error.what());
    std::abort();
  }
  static unsigned runs = 0;
  if (++runs % 500 == 0) quorix::fuzzing::RenewDevice();
  return 0;
}
