// Folder enumeration: FindFirstFileW takes a snapshot of the matching entries
// of one folder, in name order, and FindNextFileW hands them out one by one.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

class FindObject : public kernel::KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}
  bool Next(WIN32_FIND_DATAW* out) {
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }

 private:
  std::vector<WIN32_FIND_DATAW> entries_;
  std::size_t next_ = 0;
};

// The entry as the device shows it, or nothing for host entries the device
// cannot name or reach (names it does not allow, links leading out of fs/).
std::optional<WIN32_FIND_DATAW> Describe(const std::filesystem::path& folder, const std::string& hostName, bool atRoot) {
  const WideString name = Utf8ToWide(hostName);
  if (name.size() >= MAX_PATH || !IsValidDeviceName(name) || WideToUtf8(name) != hostName) return std::nullopt;
  const std::filesystem::path full = folder / hostName;
  struct stat info {};
  if (::lstat(full.c_str(), &info) != 0) return std::nullopt;
  const bool link = S_ISLNK(info.st_mode);
  if (link) {
    auto device = DevicePathForHostPath(full);
    if (!device || !HostPathForDevicePath(*device) || ::stat(full.c_str(), &info) != 0) return std::nullopt;
  }
  WIN32_FIND_DATAW data{};
  data.dwFileAttributes = AttributesOf(info, name, atRoot) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  data.ftCreationTime = FileTimeOf(info.st_ctim);
  data.ftLastAccessTime = FileTimeOf(info.st_atim);
  data.ftLastWriteTime = FileTimeOf(info.st_mtim);
  const auto size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  // The length was checked against MAX_PATH above; the zero-filled record keeps the terminator.
  std::copy(name.begin(), name.end(), data.cFileName);
  return data;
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
  // The entries are large records: they are sorted through their folded names
  // and positions, and copied once into their order.
  std::vector<WIN32_FIND_DATAW> described;
  std::vector<std::pair<WideString, std::size_t>> order;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    WideString folded = quorix::FoldName(Utf8ToWide(hostName));
    if (!Matches(pattern, folded)) continue;
    if (auto data = Describe(*folder, hostName, atRoot)) {
      order.emplace_back(std::move(folded), described.size());
      described.push_back(*data);
    }
  }
  if (described.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::sort(order.begin(), order.end());
  std::vector<WIN32_FIND_DATAW> entries;
  entries.reserve(order.size());
  for (const auto& [key, index] : order) entries.push_back(described[index]);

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
