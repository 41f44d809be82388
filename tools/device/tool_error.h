// The one way quorix-device reports a failure: a ToolError carries the message
// shown to the user; main prints it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/types.h"

namespace quorix::device_tool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of a platform call, with its error code spelled out.
[[noreturn]] void ThrowPlatformError(const std::string& what, DWORD error);

}  // namespace quorix::device_tool
