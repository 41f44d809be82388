// Named kernel objects: the process-wide name table and the device-wide
// existence locks (flock on files in run/).
#include "kernel/named_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/device_folder.h"
#include "platform/errors.h"

namespace quorix::kernel {

class DeviceNameLock {
 public:
  explicit DeviceNameLock(int fd) : fd_(fd) {}
  ~DeviceNameLock() { ::close(fd_); }
  DeviceNameLock(const DeviceNameLock&) = delete;
  DeviceNameLock& operator=(const DeviceNameLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

namespace {

// Hex of the UTF-8 bytes keeps every name distinct and harmless as a file name;
// beyond this length a 64-bit FNV-1a hash stands in, to stay within NAME_MAX.
constexpr std::size_t kMaxHexLength = 200;

struct NameEntry {
  std::weak_ptr<WaitableObject> object;
  std::weak_ptr<DeviceNameLock> lock;
};

struct NameTable {
  std::mutex mutex;
  std::map<WideString, NameEntry> entries;
};

NameTable& TheNames() {
  static NameTable* names = new NameTable;
  return *names;
}

// An open file descriptor closed on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenLockFile(const std::string& fileName) {
  // Close-on-exec: a started program must not inherit (and so keep) our locks.
  return ::open((DeviceRunFolder() / fileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

int RetryFlock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Tests whether another process holds the name and then holds it shared. The
// test and the shared lock are two steps (flock converts a lock non-atomically),
// so every process does them under one device-wide guard lock.
bool HoldName(const DeviceNameLock& lock, bool* heldElsewhere) {
  FileDescriptor guard(OpenLockFile("named-objects.lock"));
  if (guard.get() < 0 || RetryFlock(guard.get(), LOCK_EX) != 0) return false;
  if (RetryFlock(lock.fd(), LOCK_EX | LOCK_NB) == 0) {
    *heldElsewhere = false;
  } else if (errno == EWOULDBLOCK) {
    *heldElsewhere = true;
  } else {
    return false;
  }
  return RetryFlock(lock.fd(), LOCK_SH) == 0;
}

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace

std::string DeviceLockFileName(WideStringView name) {
  const std::string utf8 = WideToUtf8(name);
  if (utf8.size() * 2 <= kMaxHexLength) return "object-" + Hex(utf8) + ".lock";
  const std::uint64_t hash = Fnv1a(utf8);
  std::string hashBytes;
  for (int shift = 56; shift >= 0; shift -= 8) hashBytes += static_cast<char>((hash >> shift) & 0xFF);
  return "object-h" + Hex(hashBytes) + "-" + std::to_string(utf8.size()) + ".lock";
}

std::shared_ptr<WaitableObject> OpenOrCreateNamedObject(WideStringView name, const NamedObjectMaker& make, bool* existed) {
  NameTable& names = TheNames();
  std::lock_guard guard(names.mutex);
  std::erase_if(names.entries, [](const auto& item) { return item.second.object.expired() && item.second.lock.expired(); });
  NameEntry& entry = names.entries[WideString(name)];
  if (auto object = entry.object.lock()) {
    *existed = true;
    return object;
  }
  // The object may be gone while its lock is still being released by the last
  // holder; reuse that lock then, since one process holds one lock per name.
  std::shared_ptr<DeviceNameLock> lock = entry.lock.lock();
  if (!lock) {
    FileDescriptor fd(OpenLockFile(DeviceLockFileName(name)));
    if (fd.get() < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      names.entries.erase(WideString(name));
      return nullptr;
    }
    lock = std::make_shared<DeviceNameLock>(fd.release());
  }
  bool heldElsewhere = false;
  if (!HoldName(*lock, &heldElsewhere)) {
    SetLastError(ERROR_ACCESS_DENIED);
    names.entries.erase(WideString(name));
    return nullptr;
  }
  auto object = make(heldElsewhere, lock);
  entry.object = object;
  entry.lock = lock;
  *existed = heldElsewhere;
  return object;
}

}  // namespace quorix::kernel
