// Folders, attributes, deletion and the special folders of the device.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_info.h"
#include "platform/device_paths.h"
#include "platform/files.h"

namespace quorix::files {
namespace {

// Lets a failing call set its error and return in one statement. The result type follows the
// argument, so BOOL and DWORD functions share it.
template <class Result>
Result Fail(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

// Whether a device path names something directly in the root folder.
bool IsAtRoot(const std::filesystem::path& host) {
  auto root = quorix::HostPathForDevicePath(u"\\");
  // The paths are compared as text, without resolving links. The root itself does not count as
  // lying in the root.
  return root && host.parent_path() == *root;
}

// The device paths of the special folders this device has.
const char16_t* SpecialFolder(int folder) {
  // Each path starts with a backslash and has none at its end; the loop in SHGetSpecialFolderPath
  // that splits off levels relies on this. Null marks a folder the device lacks, which that
  // function reports as an invalid parameter.
  switch (folder) {
    case CSIDL_PERSONAL:
      return u"\\My Documents";
    case CSIDL_PROGRAM_FILES:
      return u"\\Program Files";
    case CSIDL_WINDOWS:
      return u"\\Windows";
    case CSIDL_PROGRAMS:
      return u"\\Windows\\Start Menu\\Programs";
    case CSIDL_STARTUP:
      return u"\\Windows\\StartUp";
    default:
      return nullptr;
  }
}

}  // namespace
}  // namespace quorix::files

using namespace quorix::files;

BOOL CreateDirectoryW(LPCWSTR pathName, SECURITY_ATTRIBUTES*) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto host = quorix::HostPathForDevicePath(WideView(pathName));
  // No error is set here: the last error stays as the path mapping left it.
  if (!host) return FALSE;
  if (::mkdir(host->c_str(), 0755) != 0) {
    const int error = errno;
    // mkdir reports ENOENT when a parent folder is missing, so the general translation to "file
    // not found" would mislead here.
    return Fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error), FALSE);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto host = quorix::HostPathForDevicePath(WideView(pathName));
  if (!host) return FALSE;
  // Without this check an empty root folder could be handed to rmdir and removed.
  if (*host == quorix::HostPathForDevicePath(u"\\")) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // rmdir takes only empty folders, so one with entries fails with ERROR_DIR_NOT_EMPTY.
  if (::rmdir(host->c_str()) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto host = quorix::HostPathForDevicePath(WideView(fileName));
  if (!host) return FALSE;
  struct stat info {};
  // lstat looks at the entry itself, so a link to a folder passes this check and unlink removes
  // the link, not its target. If lstat fails, unlink below meets the problem and supplies the
  // error.
  if (::lstat(host->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (::unlink(host->c_str()) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
  auto host = quorix::HostPathForDevicePath(WideView(fileName));
  if (!host) return INVALID_FILE_ATTRIBUTES;
  struct stat info {};
  struct stat own {};
  // stat follows links, so the attributes are those of the target, and a link whose target is gone
  // fails as not found.
  if (::stat(host->c_str(), &info) != 0) return Fail(ErrorFromErrno(errno), INVALID_FILE_ATTRIBUTES);
  // The second look is at the name itself. A link to a folder thus reports both the directory and
  // the reparse point attribute.
  const bool link = ::lstat(host->c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  return AttributesOf(info, Utf8ToWide(host->filename().string()), IsAtRoot(*host)) |
         (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create) {
  const char16_t* device = SpecialFolder(folder);
  if (!path || !device) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (create) {
    // Each missing level is made in turn; one that exists already is fine.
    WideString partial;
    for (WideStringView rest = device; !rest.empty();) {
      // The search starts at 1 to skip the backslash that opens the rest. For "\Windows\StartUp"
      // it finds 8, so "\Windows" is made first; the next round finds nothing more, takes all of
      // "\StartUp" and ends the loop.
      const std::size_t next = rest.find(u'\\', 1);
      partial += rest.substr(0, next);
      rest = next == WideStringView::npos ? WideStringView() : rest.substr(next);
      if (!CreateDirectoryW(partial.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
    }
  }
  const std::size_t units = WideLength(device);
  // The extra unit is the terminator. No length is passed in, so the caller's buffer must have
  // room for the path and that unit.
  std::memcpy(path, device, (units + 1) * sizeof(WCHAR));
  return TRUE;
}
