// Open files: CreateFileW and the calls on a file handle. A handle owns its
// sharing claim, which owns its host descriptor; closing it (CloseHandle)
// releases both. Only regular files open: a named pipe or a device node named
// like a file is refused at once instead of blocking the caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "files/file_info.h"
#include "files/file_sharing.h"
#include "kernel/handle_table.h"
#include "platform/device_paths.h"
#include "platform/files.h"

namespace quorix::files {
namespace {

class FileObject : public kernel::KernelObject {
 public:
  FileObject(DWORD access, std::unique_ptr<ShareClaim> claim) : access_(access), claim_(std::move(claim)) {}
  int fd() const { return claim_->fd(); }
  bool CanRead() const { return access_ & GENERIC_READ; }
  bool CanWrite() const { return access_ & GENERIC_WRITE; }

  // The file pointer is kept here rather than in the descriptor, so moving it
  // costs no call to the host (a search rewinds every note it reads). Reads
  // and writes take it under the lock, as the descriptor's own would be.
  std::mutex& positionLock() { return positionLock_; }
  std::int64_t position = 0;  // under positionLock()

 private:
  DWORD access_;
  std::unique_ptr<ShareClaim> claim_;  // owns the descriptor
  std::mutex positionLock_;
};

// A descriptor that is closed unless it is handed on.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

template <class Result>
Result Fail(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

std::shared_ptr<FileObject> FileOf(HANDLE handle) {
  auto file = kernel::LookupHandleOf<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

int OpenFlags(DWORD access, DWORD disposition) {
  // Not blocking: opening a named pipe would otherwise wait for its other end.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) {
    flags |= O_RDWR;
  } else if (access & GENERIC_WRITE) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    default:
      break;
  }
  return flags;
}

// Makes the handle of a file just opened: checks that it is a regular file,
// settles sharing, and empties it when truncateHost names it (through the
// descriptor when it writes, else by the name). The descriptor stays
// non-blocking: that changes nothing for a regular file, and anything else is
// refused here.
HANDLE TakeOpenedFile(ScopedFd& fd, DWORD access, DWORD shareMode, const std::filesystem::path* truncateHost,
                      bool reportsExisting) {
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  // Sharing is settled before anything changes the file's content.
  auto claim = ClaimSharing(fd.get(), opened, access, shareMode);
  if (!claim) return INVALID_HANDLE_VALUE;
  fd.release();  // the claim owns it now
  if (truncateHost) {
    const int result = (access & GENERIC_WRITE) ? ::ftruncate(claim->fd(), 0) : ::truncate(truncateHost->c_str(), 0);
    if (result != 0) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  }
  HANDLE handle = quorix::kernel::RegisterHandle(std::make_shared<FileObject>(access, std::move(claim)));
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace
}  // namespace quorix::files

using namespace quorix::files;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES*, DWORD creationDisposition,
                   DWORD, HANDLE) {
  if (!fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
      (creationDisposition == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE))) {
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  // Opening an existing file needs no look first: the open itself says whether
  // it is there (a search opens thousands of notes, and every call counts).
  const bool openOnly = creationDisposition == OPEN_EXISTING;
  if (openOnly) {
    ScopedFd fd(quorix::OpenSpeltBeneathRoot(WideView(fileName), OpenFlags(desiredAccess, creationDisposition)));
    if (fd.get() >= 0) return TakeOpenedFile(fd, desiredAccess, shareMode, nullptr, false);
    // Anything else, a failure included, takes the way that looks at each component.
  }
  auto host = quorix::HostPathForDevicePath(WideView(fileName));
  if (!host) return INVALID_HANDLE_VALUE;

  struct stat before {};
  const bool existed = openOnly || ::stat(host->c_str(), &before) == 0;
  if (!openOnly && existed && S_ISDIR(before.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  auto missingFileError = [&]() -> DWORD {
    struct stat parent {};
    return ::stat(host->parent_path().c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode) ? ERROR_PATH_NOT_FOUND
                                                                                          : ERROR_FILE_NOT_FOUND;
  };
  if (!existed) {
    const DWORD missing = missingFileError();
    if (missing == ERROR_PATH_NOT_FOUND || creationDisposition == TRUNCATE_EXISTING) {
      return Fail(missing, INVALID_HANDLE_VALUE);
    }
  } else if (creationDisposition == CREATE_NEW) {
    return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  }

  ScopedFd fd(::open(host->c_str(), OpenFlags(desiredAccess, creationDisposition), 0644));
  if (fd.get() < 0) {
    const int error = errno;
    if (openOnly && (error == ENOENT || error == ENOTDIR)) return Fail(missingFileError(), INVALID_HANDLE_VALUE);
    if (openOnly && error == EISDIR) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    return Fail(error == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(error), INVALID_HANDLE_VALUE);
  }
  const bool truncates = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING);
  const bool reportsExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  return TakeOpenedFile(fd, desiredAccess, shareMode, truncates ? &*host : nullptr, reportsExisting);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped) {
  if (bytesRead) *bytesRead = 0;
  auto file = FileOf(handle);
  if (!file) return FALSE;
  if (overlapped || (!buffer && bytesToRead)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!file->CanRead()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard lock(file->positionLock());
  // Only regular files open, so a read that gives less than it was asked for
  // has met the end of the file, unless the host capped what one read gives.
  constexpr DWORD kHostReadCap = 0x7FFFF000;
  DWORD done = 0;
  while (done < bytesToRead) {
    const DWORD wanted = bytesToRead - done;
    const ssize_t got = ::pread(file->fd(), static_cast<BYTE*>(buffer) + done, wanted,
                                static_cast<off_t>(file->position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file->position += done;
      return Fail(ERROR_READ_FAULT, FALSE);
    }
    done += static_cast<DWORD>(got);
    if (got == 0 || (static_cast<DWORD>(got) < wanted && wanted <= kHostReadCap)) break;
  }
  file->position += done;
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, OVERLAPPED* overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  auto file = FileOf(handle);
  if (!file) return FALSE;
  if (overlapped || (!buffer && bytesToWrite)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard lock(file->positionLock());
  DWORD done = 0;
  while (done < bytesToWrite) {
    const ssize_t put = ::pwrite(file->fd(), static_cast<const BYTE*>(buffer) + done, bytesToWrite - done,
                                 static_cast<off_t>(file->position + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      file->position += done;
      return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT, FALSE);
    }
    done += static_cast<DWORD>(put);
  }
  file->position += done;
  if (bytesWritten) *bytesWritten = done;
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
  auto file = FileOf(handle);
  if (!file) return INVALID_FILE_SIZE;
  struct stat info {};
  if (::fstat(file->fd(), &info) != 0) return Fail(ErrorFromErrno(errno), INVALID_FILE_SIZE);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);  // a size whose low part is all ones is told apart from a failure this way
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  auto file = FileOf(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  if (moveMethod != FILE_BEGIN && moveMethod != FILE_CURRENT && moveMethod != FILE_END) {
    return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  }
  const std::int64_t offset = distanceHigh ? (static_cast<std::int64_t>(*distanceHigh) << 32) | static_cast<DWORD>(distance)
                                           : static_cast<std::int64_t>(distance);
  std::lock_guard lock(file->positionLock());
  std::int64_t from = 0;
  if (moveMethod == FILE_CURRENT) from = file->position;
  if (moveMethod == FILE_END) {
    struct stat info {};
    if (::fstat(file->fd(), &info) != 0) return Fail(ErrorFromErrno(errno), INVALID_SET_FILE_POINTER);
    from = info.st_size;
  }
  const std::int64_t at = from + offset;
  if (at < 0) return Fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
  file->position = at;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(at);
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = FileOf(handle);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard lock(file->positionLock());
  if (::ftruncate(file->fd(), static_cast<off_t>(file->position)) != 0) return Fail(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = FileOf(handle);
  if (!file) return FALSE;
  if (::fsync(file->fd()) != 0 && errno != EINVAL) return Fail(ERROR_WRITE_FAULT, FALSE);
  return TRUE;
}
