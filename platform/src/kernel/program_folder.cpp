// The running program's host location and case-insensitive lookups beside it.
#include "kernel/program_folder.h"

#include <system_error>
#include <vector>

#include "platform/device_paths.h"

namespace quorix::kernel {
namespace {

// Locates the running executable on the host and matches names and device paths without regard to
// case. The program's path is resolved once and its folder derived from it, while folder lookups
// try the exact spelling before scanning the directory. Device paths are compared piece by piece
// after splitting at either separator, with empty pieces dropped, so "\Program Files\\Quorix\"
// yields just "Program Files" and "Quorix".
std::vector<WideStringView> Components(WideStringView path) {
  std::vector<WideStringView> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(u"\\/", start);
    if (end == WideStringView::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

const std::filesystem::path& ProgramPath() {
  // Resolved on the first call and kept; a failed read leaves an empty path, whose parent is empty
  // too.
  static const std::filesystem::path path = [] {
    std::error_code error;
    auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : resolved;
  }();
  return path;
}

std::filesystem::path ProgramFolder() { return ProgramPath().parent_path(); }

std::optional<std::filesystem::path> FindInFolderIgnoringCase(const std::filesystem::path& folder, WideStringView name) {
  if (name.empty() || name == u"." || name == u".." || name.find(u'/') != WideStringView::npos) return std::nullopt;
  std::error_code error;
  const std::filesystem::path exact = folder / WideToUtf8(name);
  // symlink_status does not follow links, so a dangling link still counts as an entry.
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, error))) return exact;
  std::optional<std::filesystem::path> best;
  // An unreadable folder gives no iterations, and a failure midway ends the scan with the best
  // match so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!DeviceNamesEqual(Utf8ToWide(it->path().filename().string()), name)) continue;
    // Several spellings of one name: the first in name order, whatever the host's listing order.
    if (!best || it->path().filename() < best->filename()) best = it->path();
  }
  return best;
}

bool IsInstallFolder(WideStringView devicePath) {
  const auto given = Components(devicePath);
  const auto wanted = Components(kInstallFolder);
  // Splitting loses the leading separator, so a relative "Program Files\Quorix" must be refused
  // here.
  if (devicePath.empty() || (devicePath[0] != u'\\' && devicePath[0] != u'/') || given.size() != wanted.size()) {
    return false;
  }
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (!DeviceNamesEqual(given[i], wanted[i])) return false;
  }
  return true;
}

bool EndsWithIgnoringCase(WideStringView text, WideStringView suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a longer suffix.
  return text.size() >= suffix.size() && DeviceNamesEqual(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace quorix::kernel
