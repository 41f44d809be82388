// Writing and reading the start log of the main program's stand-in.
#include "start_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/device_folder.h"

namespace quorix::mainstub {
namespace {

constexpr char kPrefix[] = "start\t";

// Doubling the backslash keeps the text reversible: a typed backslash followed by n is written as
// two backslashes and n, which Unescape turns back into those two characters and not into a line
// feed.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

std::string Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      plain += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

}  // namespace

std::filesystem::path StartLogPath() { return DeviceFolder() / "quorix-app.log"; }

bool AppendStart(WideStringView commandLine) {
  const std::string line = kPrefix + Escape(WideToUtf8(commandLine)) + "\n";
  const int file = ::open(StartLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return false;
  // O_APPEND makes one write land whole at the end, whoever else writes.
  const bool written = ::write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(file);
  // A short write counts as failure too, and WinMain then ends with 1.
  return written;
}

std::vector<WideString> ReadStarts(const std::filesystem::path& log) {
  std::vector<WideString> starts;
  std::ifstream in(log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // sizeof counts the terminating zero, so 7 - 1 = 6 characters are cut off; lines without the
    // prefix are skipped.
    if (line.starts_with(kPrefix)) starts.push_back(Utf8ToWide(Unescape(line.substr(sizeof(kPrefix) - 1))));
  }
  return starts;
}

}  // namespace quorix::mainstub
