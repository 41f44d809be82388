// Mapping device paths onto fs/ of the device folder, case-insensitively and
// without ever leaving it.
#include "platform/device_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/name_fold.h"
#include "platform/device_folder.h"
#include "platform/errors.h"

namespace quorix {
namespace {

constexpr std::size_t kMaxPathUnits = MAX_PATH - 1;

bool IsSeparator(WCHAR unit) { return unit == u'\\' || unit == u'/'; }

// Calls visit with each component of path, in order; empty and "." components
// are left out.
template <class Visit>
void ForEachComponent(WideStringView path, Visit&& visit) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    WideStringView part = path.substr(start, end - start);
    if (!part.empty() && part != u".") visit(part);
    start = end + 1;
  }
}

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// The root as the host sees it with every link resolved, so that resolved
// targets can be compared with it, and a descriptor of it to open files beneath.
// Resolving it costs a look-up of every folder above it, and a search opens a
// file per note, so each thread keeps both for the device folder it used last
// (which only a new generation of the device folder can change).
struct ResolvedRoot {
  std::uint64_t generation = 0;
  std::optional<std::filesystem::path> canonical;
  int fd = -1;  // opened at its first use
  ~ResolvedRoot() {
    if (fd >= 0) ::close(fd);
  }
};

ResolvedRoot& CurrentRoot() {
  thread_local ResolvedRoot kept;
  const std::uint64_t generation = DeviceFolderGeneration();
  if (kept.generation != generation) {
    if (kept.fd >= 0) ::close(kept.fd);
    kept.fd = -1;
    std::error_code error;
    auto canonical = std::filesystem::canonical(DeviceFileSystemRoot(), error);
    kept.canonical = error ? std::nullopt : std::optional<std::filesystem::path>(std::move(canonical));
    // A root that could not be resolved is asked about again next time.
    kept.generation = kept.canonical ? generation : 0;
  }
  return kept;
}

const std::filesystem::path* CanonicalRoot() {
  const ResolvedRoot& root = CurrentRoot();
  return root.canonical ? &*root.canonical : nullptr;
}

// Calls visit with each component of a device path and returns true, or
// returns false with the reason in refusal, having visited nothing, for a path
// of more than 259 units, a ".." component (it would lead out of fs/), or a
// name the handheld does not allow.
template <class Visit>
bool VisitCheckedComponents(WideStringView devicePath, DWORD& refusal, Visit&& visit) {
  if (devicePath.size() > kMaxPathUnits) {
    refusal = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  refusal = ERROR_SUCCESS;
  ForEachComponent(devicePath, [&](WideStringView part) {
    if (refusal != ERROR_SUCCESS) return;
    if (part == u"..") {
      refusal = ERROR_ACCESS_DENIED;
    } else if (!IsValidDeviceName(part)) {
      refusal = ERROR_INVALID_NAME;
    }
  });
  if (refusal != ERROR_SUCCESS) return false;
  ForEachComponent(devicePath, visit);
  return true;
}

// The components of a device path, or nullopt with the reason in refusal (see
// VisitCheckedComponents).
std::optional<std::vector<WideStringView>> CheckedComponents(WideStringView devicePath, DWORD& refusal) {
  std::vector<WideStringView> parts;
  if (!VisitCheckedComponents(devicePath, refusal, [&](WideStringView part) { parts.push_back(part); }))
    return std::nullopt;
  return parts;
}

// A descriptor of the canonical root, for opening beneath it; -1 when the root
// cannot be resolved or opened.
int RootDescriptor() {
  ResolvedRoot& root = CurrentRoot();
  if (root.fd < 0 && root.canonical) root.fd = ::open(root.canonical->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return root.fd;
}

// Whether a host name folds to wanted (a folded name). A name of ASCII
// characters alone folds unit by unit without being converted first: a folder
// of notes holds thousands, and only a name the device cannot have spelt so is
// looked for among them.
bool FoldsTo(std::string_view hostName, const WideString& wanted) {
  if (IsAscii(hostName)) {
    if (hostName.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < hostName.size(); ++i) {
      if (CharUpperUnit(static_cast<WCHAR>(hostName[i])) != wanted[i]) return false;
    }
    return true;
  }
  return FoldName(Utf8ToWide(hostName)) == wanted;
}

// The entry of folder whose name equals name case-insensitively, when no entry
// is spelt exactly so: the first match in name order, so the choice does not
// depend on the order the host lists a folder.
std::optional<std::string> FindEntryOtherwiseSpelt(const std::filesystem::path& folder, WideStringView wideName) {
  const WideString wanted = FoldName(wideName);
  std::optional<std::string> best;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (FoldsTo(candidate, wanted) && (!best || candidate < *best)) best = std::string(candidate);
  }
  return best;
}

}  // namespace

bool IsValidDeviceName(WideStringView name) {
  if (name.empty()) return false;
  for (WCHAR unit : name) {
    if (unit < 0x20) return false;
    switch (unit) {
      case u'<': case u'>': case u':': case u'"': case u'|': case u'*': case u'?': case u'\\': case u'/':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool DeviceNamesEqual(WideStringView a, WideStringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (CharUpperUnit(a[i]) != CharUpperUnit(b[i])) return false;
  }
  return true;
}

std::optional<std::filesystem::path> HostPathForDevicePath(WideStringView devicePath) {
  DWORD refusal = ERROR_SUCCESS;
  const auto parts = CheckedComponents(devicePath, refusal);
  if (!parts) {
    SetLastError(refusal);
    return std::nullopt;
  }
  const auto root = CanonicalRoot();
  if (!root) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }

  std::filesystem::path host = *root;
  bool existing = true;
  for (WideStringView part : *parts) {
    std::string name = WideToUtf8(part);
    if (existing) {
      // An exact spelling wins; its status serves the link check as well.
      std::error_code error;
      std::filesystem::file_status status = std::filesystem::symlink_status(host / name, error);
      std::optional<std::string> found;
      if (std::filesystem::exists(status)) {
        found = std::move(name);
      } else if ((found = FindEntryOtherwiseSpelt(host, part))) {
        status = std::filesystem::symlink_status(host / *found, error);
      }
      if (found) {
        host /= *found;
        if (status.type() == std::filesystem::file_type::symlink) {
          // A link is followed only when everything it leads to stays on the device.
          auto target = std::filesystem::canonical(host, error);
          if (error || !IsWithin(target, *root)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return std::nullopt;
          }
        }
        continue;
      }
      existing = false;
    }
    host /= name;
  }
  return host;
}

int OpenSpeltBeneathRoot(WideStringView devicePath, int flags) {
  // The host spelling, relative to the root, in a buffer each thread reuses:
  // a search opens a note after another.
  thread_local std::string relative;
  relative.clear();
  DWORD refusal = ERROR_SUCCESS;
  const bool valid = VisitCheckedComponents(devicePath, refusal, [&](WideStringView part) {
    if (!relative.empty()) relative += '/';
    AppendWideAsUtf8(part, relative);
  });
  if (!valid) {
    errno = EINVAL;
    return -1;
  }
  const int rootFd = relative.empty() ? -1 : RootDescriptor();
  if (rootFd < 0) {
    errno = ENOENT;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? 0644 : 0;
  // The components hold no "..", so a walk down from the root that follows no
  // link cannot leave it. Such a walk is the common case and the cheaper one:
  // the host holds no reference to the root for it, which threads opening
  // notes at once would otherwise pass between them.
  how.resolve = RESOLVE_NO_SYMLINKS;
  const auto open = [&] { return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how)); };
  const int fd = open();
  if (fd >= 0 || errno != ELOOP) return fd;
  // A link on the way: followed beneath the root, so that no step, through
  // links too, leaves it; an absolute link is refused rather than resolved
  // against the host's root.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return open();
}

std::optional<WideString> DevicePathForHostPath(const std::filesystem::path& hostPath) {
  const auto root = CanonicalRoot();
  if (!root) return std::nullopt;
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(hostPath), error);
  if (error || !IsWithin(resolved, *root)) return std::nullopt;
  WideString device;
  for (const auto& part : resolved.lexically_relative(*root)) {
    if (part == ".") continue;
    device += u'\\';
    device += Utf8ToWide(part.string());
  }
  return device.empty() ? WideString(u"\\") : device;
}

}  // namespace quorix
