// Folder enumeration: FindFirstFileW takes a snapshot of the matching entries
// of one folder, in name order, and FindNextFileW hands them out one by one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_info.h"
#include "files/name_fold.h"
#include "kernel/handle_table.h"
#include "platform/device_paths.h"
#include "platform/files.h"

namespace quorix::files {
namespace {

template <class Result>
Result Fail(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

// "*" matches any run of units, "?" exactly one; both sides already folded.
bool Matches(WideStringView pattern, WideStringView name) {
  std::size_t p = 0, n = 0, star = WideStringView::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != WideStringView::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool IsSeparator(WCHAR unit) { return unit == u'\\' || unit == u'/'; }

// An entry as the device shows it, kept small: a folder of notes holds
// thousands, and the full record of each is made only as it is handed out.
struct FoundEntry {
  WideString name;
  DWORD attributes = 0;
  FILETIME created{}, accessed{}, written{};
  std::uint64_t size = 0;

  void Fill(WIN32_FIND_DATAW& data) const {
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = attributes;
    data.ftCreationTime = created;
    data.ftLastAccessTime = accessed;
    data.ftLastWriteTime = written;
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    // The length was checked against MAX_PATH; the zero-filled record keeps the terminator.
    std::copy(name.begin(), name.end(), data.cFileName);
  }
};

class FindObject : public kernel::KernelObject {
 public:
  explicit FindObject(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}
  bool Next(WIN32_FIND_DATAW* out) {
    if (next_ >= entries_.size()) return false;
    entries_[next_++].Fill(*out);
    return true;
  }

 private:
  std::vector<FoundEntry> entries_;
  std::size_t next_ = 0;
};

// The entry as the device shows it, or nothing for host entries the device
// cannot name or reach (names it does not allow, links leading out of fs/).
// folderFd is the folder's open descriptor: each entry is looked at by its
// name alone, not by a path the host walks again from its root.
// name is hostName converted; a name that does not convert back to the same
// bytes is not valid UTF-8 (an ASCII name always is).
std::optional<FoundEntry> Describe(const std::filesystem::path& folder, int folderFd, const std::string& hostName,
                                   WideString name, bool atRoot) {
  if (name.size() >= MAX_PATH || !IsValidDeviceName(name) || (!IsAscii(hostName) && WideToUtf8(name) != hostName))
    return std::nullopt;
  struct stat info {};
  if (::fstatat(folderFd, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  const bool link = S_ISLNK(info.st_mode);
  if (link) {
    const std::filesystem::path full = folder / hostName;
    auto device = DevicePathForHostPath(full);
    if (!device || !HostPathForDevicePath(*device) || ::stat(full.c_str(), &info) != 0) return std::nullopt;
  }
  FoundEntry entry;
  entry.attributes = AttributesOf(info, name, atRoot) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  entry.created = FileTimeOf(info.st_ctim);
  entry.accessed = FileTimeOf(info.st_atim);
  entry.written = FileTimeOf(info.st_mtim);
  entry.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
  entry.name = std::move(name);
  return entry;
}

}  // namespace
}  // namespace quorix::files

using namespace quorix::files;

HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* findData) {
  if (!fileName || !findData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const WideStringView path = WideView(fileName);
  if (path.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE, INVALID_HANDLE_VALUE);
  std::size_t split = path.size();
  while (split > 0 && !IsSeparator(path[split - 1])) --split;
  WideString pattern = quorix::FoldName(path.substr(split));
  if (pattern.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (pattern == u"*.*") pattern = u"*";
  for (WCHAR unit : pattern) {
    if (unit != u'*' && unit != u'?' && !quorix::IsValidDeviceName(WideStringView(&unit, 1))) {
      return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    }
  }

  auto folder = quorix::HostPathForDevicePath(path.substr(0, split));
  if (!folder) return INVALID_HANDLE_VALUE;
  auto root = quorix::HostPathForDevicePath(u"\\");
  const bool atRoot = root && *folder == *root;

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->c_str()), ::closedir);
  if (!dir) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  // Sorted by folded name; two names that fold alike keep the order the host
  // listed them in. A folder of notes holds thousands of entries, so the sort
  // moves positions rather than the entries themselves.
  std::vector<WideString> keys;
  std::vector<FoundEntry> listed;
  std::string hostName;
  while (const dirent* entry = ::readdir(dir.get())) {
    hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    WideString name = Utf8ToWide(hostName);
    WideString folded = quorix::FoldName(name);
    if (!Matches(pattern, folded)) continue;
    if (auto described = Describe(*folder, ::dirfd(dir.get()), hostName, std::move(name), atRoot)) {
      keys.push_back(std::move(folded));
      listed.push_back(std::move(*described));
    }
  }
  if (listed.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::vector<std::uint32_t> order(listed.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int compared = keys[a].compare(keys[b]);
    return compared != 0 ? compared < 0 : a < b;
  });
  std::vector<FoundEntry> entries;
  entries.reserve(listed.size());
  for (std::uint32_t i : order) entries.push_back(std::move(listed[i]));

  auto search = std::make_shared<FindObject>(std::move(entries));
  search->Next(findData);
  return quorix::kernel::RegisterHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData) {
  auto search = quorix::kernel::LookupHandleOf<FindObject>(findFile);
  if (!search) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!findData) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return search->Next(findData) ? TRUE : Fail(ERROR_NO_MORE_FILES, FALSE);
}

BOOL FindClose(HANDLE findFile) { return quorix::kernel::CloseHandleOf<FindObject>(findFile) ? TRUE : FALSE; }
