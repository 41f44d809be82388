// Attributes, times and error codes of host files as the device shows them.
#include "files/file_info.h"

#include <unistd.h>

#include <cerrno>

#include "platform/device_paths.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace quorix::files {

DWORD AttributesOf(const struct stat& info, WideStringView name, bool atRoot) {
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Both conditions count: a folder called Storage Card deeper in the tree is reported as an
    // ordinary directory.
    if (atRoot && DeviceNamesEqual(name, kStorageCardName)) attributes |= FILE_ATTRIBUTE_TEMPORARY;
  } else {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  }
  // Only the owner's write bit decides this. Group and other bits, and the rights the process
  // really has, play no part.
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

FILETIME FileTimeOf(const struct timespec& time) {
  constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000ll;
  // Seconds become 100 ns ticks and nanoseconds are cut down to them: 1 s and 550 ns after the
  // Unix epoch gives 116444736000000000 + 10000000 + 5. The cast comes before the multiplication
  // so that a narrow time_t cannot overflow.
  const std::int64_t value = kUnixEpochAsFileTime + static_cast<std::int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32)};
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    // CreateDirectoryW handles this code itself, because for mkdir it means a missing parent.
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENXIO:  // a named pipe opened for writing without a reader
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace quorix::files
