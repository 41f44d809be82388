// The call log of the suite's outside components (QuorixEditor, QuorixDialer):
// each component appends one line per call it receives to a text file in the
// device folder, so that a person or a test can see exactly what the find tool
// handed over.
//
// Format: UTF-8, one line per call, "<function>" followed by " name=value" for
// each argument in the order of the argument list. Handles and pointers are
// written as 0x<hex> (0x0 for null), numbers in decimal, rectangles as
// left,top,right,bottom, dates as YYYY-MM-DD hh:mm:ss.mmm, texts in double
// quotes and records as their bytes in hex.
//
// Example: AppendCallLogLine("dialer-calls.log", CallLine("QuorixDialer_Initialize").Handle("library", h));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::component {

// Builds one log line, argument by argument.
class CallLine {
 public:
  explicit CallLine(std::string_view function) : text_(function) {}

  CallLine& Handle(std::string_view name, const void* handle);
  CallLine& Number(std::string_view name, long long value);
  CallLine& Rect(std::string_view name, const RECT* rect);
  CallLine& Date(std::string_view name, const SYSTEMTIME* date);
  CallLine& Text(std::string_view name, WideStringView text);
  CallLine& Bytes(std::string_view name, const void* data, std::size_t size);

  const std::string& str() const { return text_; }

 private:
  CallLine& Field(std::string_view name, std::string_view value);
  std::string text_;
};

// Appends the line to the file of that name in the device folder; a log that
// cannot be written is skipped, because the component's callers must not fail
// over it.
void AppendCallLogLine(std::string_view fileName, const CallLine& line);

}  // namespace quorix::component
