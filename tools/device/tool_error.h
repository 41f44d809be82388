// The one way quorix-device reports a failure: a ToolError carries the message
// shown to the user; main prints it and exits with status 1. A StoreError is a
// device store that cannot be used at all (missing, damaged, unreadable): the
// command could not start on that device, so main exits with status 2, as for
// a wrong command line.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/types.h"

namespace quorix::device_tool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StoreError : public ToolError {
 public:
  using ToolError::ToolError;
};

// A failure of a platform call, with its error code spelled out.
[[noreturn]] void ThrowPlatformError(const std::string& what, DWORD error);

}  // namespace quorix::device_tool
