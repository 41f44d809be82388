// Writes the components' call logs (see call_log.h).
#include "call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/device_folder.h"

namespace quorix::component {

// The typed adders below turn their argument into text and end here, where " name=value" is added
// without escaping. Each adder must therefore pass a value that already reads as one token.
// Returning the object itself lets calls be chained in argument order.
CallLine& CallLine::Field(std::string_view name, std::string_view value) {
  text_ += ' ';
  text_ += name;
  text_ += '=';
  text_ += value;
  return *this;
}

CallLine& CallLine::Handle(std::string_view name, const void* handle) {
  // Enough for "0x", sixteen hex digits and the terminator, 19 bytes in all.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  return Field(name, buffer);
}

// The temporary string lives until Field has returned, so the view passed to it stays valid.
CallLine& CallLine::Number(std::string_view name, long long value) { return Field(name, std::to_string(value)); }

CallLine& CallLine::Rect(std::string_view name, const RECT* rect) {
  if (!rect) return Field(name, "null");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", static_cast<int>(rect->left), static_cast<int>(rect->top),
                static_cast<int>(rect->right), static_cast<int>(rect->bottom));
  return Field(name, buffer);
}

CallLine& CallLine::Date(std::string_view name, const SYSTEMTIME* date) {
  if (!date) return Field(name, "null");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{date->wYear},
                unsigned{date->wMonth}, unsigned{date->wDay}, unsigned{date->wHour}, unsigned{date->wMinute},
                unsigned{date->wSecond}, unsigned{date->wMilliseconds});
  // The field holds a space, so it is quoted to keep one token per argument.
  return Field(name, std::string("\"") + buffer + "\"");
}

CallLine& CallLine::Text(std::string_view name, WideStringView text) {
  std::string quoted = "\"";
  for (char c : WideToUtf8(text)) {
    // Quotes and backslashes get a backslash in front, so a"b is logged as a\"b and the closing
    // quote stays recognisable.
    if (c == '"' || c == '\\') quoted += '\\';
    // A line break is written as the two characters \n, since a real one would split the record
    // over two log lines.
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  quoted += '"';
  return Field(name, quoted);
}

CallLine& CallLine::Bytes(std::string_view name, const void* data, std::size_t size) {
  if (!data) return Field(name, "null");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // A size of zero gives an empty value, which stays distinct from the "null" of a missing
  // pointer.
  hex.reserve(size * 2);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: the byte 0x2f becomes "2f".
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return Field(name, hex);
}

void AppendCallLogLine(std::string_view fileName, const CallLine& line) {
  std::string path = (DeviceFolder() / std::string(fileName)).string();
  // O_APPEND places each write at the current end of the file, also when another process has added
  // lines since the open.
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  // One write per line, so that lines of two processes never interleave.
  std::string text = line.str() + '\n';
  [[maybe_unused]] ssize_t written = ::write(file, text.data(), text.size());
  ::close(file);
}

}  // namespace quorix::component
