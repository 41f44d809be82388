// The process's table of open host files and their locks.
#include "files/file_sharing.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace quorix::files {
namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileId&) const = default;
};

struct Opening {
  DWORD access;
  DWORD share;
};

enum class Lock { None = 0, Shared = 1, Exclusive = 2 };

// A handle opened for neither reading nor writing takes no part in sharing.
bool TakesPart(const Opening& opening) { return opening.access & (GENERIC_READ | GENERIC_WRITE); }

Lock LockFor(const Opening& opening) {
  if (!TakesPart(opening)) return Lock::None;
  if ((opening.access & GENERIC_WRITE) || !(opening.share & FILE_SHARE_READ)) return Lock::Exclusive;
  if (!(opening.share & FILE_SHARE_WRITE)) return Lock::Shared;
  return Lock::None;
}

bool Compatible(const Opening& held, const Opening& wanted) {
  auto allows = [](const Opening& a, const Opening& b) {
    if ((b.access & GENERIC_READ) && !(a.share & FILE_SHARE_READ)) return false;
    if ((b.access & GENERIC_WRITE) && !(a.share & FILE_SHARE_WRITE)) return false;
    return true;
  };
  return !TakesPart(held) || !TakesPart(wanted) || (allows(held, wanted) && allows(wanted, held));
}

// Everything this process has open of one host file. The lock lives on the
// descriptor of one of its handles; that descriptor outlasts its own handle while
// others still need the lock.
struct OpenFile {
  int lockFd = -1;
  bool lockFdOrphaned = false;  // its handle has closed: the table closes it
  Lock lock = Lock::None;
  std::vector<const Opening*> openings;
};

class SharingTable {
 public:
  bool Claim(const FileId& id, int fd, const Opening* opening) {
    std::lock_guard guard(mutex_);
    OpenFile& file = files_[id];
    for (const Opening* held : file.openings) {
      if (!Compatible(*held, *opening)) return Abandon(id, file);
    }
    const Lock needed = std::max(file.lock, LockFor(*opening));
    if (needed != file.lock) {
      const bool carries = file.lockFd < 0;
      if (carries) file.lockFd = fd;
      if (::flock(file.lockFd, (needed == Lock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (carries) file.lockFd = -1;
        return Abandon(id, file);
      }
      file.lock = needed;
    }
    file.openings.push_back(opening);
    return true;
  }

  // Ends a handle's claim. True when the table keeps its descriptor open (it
  // carries the lock the file's other handles need); otherwise the caller closes it.
  bool Release(const FileId& id, const Opening* opening, int fd) {
    std::lock_guard guard(mutex_);
    auto it = files_.find(id);
    if (it == files_.end()) return false;
    OpenFile& file = it->second;
    std::erase(file.openings, opening);
    if (file.openings.empty()) {
      // A descriptor left behind by an earlier handle goes now; the caller's own
      // closes with it, and closing drops the lock.
      if (file.lockFdOrphaned) ::close(file.lockFd);
      files_.erase(it);
      return false;
    }
    Lock needed = Lock::None;
    for (const Opening* held : file.openings) needed = std::max(needed, LockFor(*held));
    if (needed != file.lock && file.lockFd >= 0) {
      // Weakening never waits: from exclusive to shared, or letting go.
      ::flock(file.lockFd, needed == Lock::Shared ? LOCK_SH | LOCK_NB : LOCK_UN);
      file.lock = needed;
    }
    if (needed == Lock::None) {
      // No lock left to carry: a left-behind descriptor goes, the caller's is its own.
      if (file.lockFdOrphaned) ::close(file.lockFd);
      file.lockFd = -1;
      file.lockFdOrphaned = false;
      return false;
    }
    if (file.lockFd != fd) return false;
    file.lockFdOrphaned = true;
    return true;
  }

 private:
  // A refused claim leaves the file as it was; an entry made for it alone goes.
  bool Abandon(const FileId& id, const OpenFile& file) {
    if (file.openings.empty()) files_.erase(id);
    return false;
  }

  std::mutex mutex_;
  std::map<FileId, OpenFile> files_;
};

// The table is split by file: opens of different files never wait for each
// other (a claim may make a host call under its part's lock), while every open
// of one file meets the others in the same part.
constexpr std::size_t kTableParts = 64;

SharingTable& TableOf(const FileId& id) {
  static auto* parts = new std::array<SharingTable, kTableParts>;  // handles may close during exit
  const std::size_t mixed = std::hash<ino_t>{}(id.inode) * 31 + std::hash<dev_t>{}(id.device);
  return (*parts)[mixed % kTableParts];
}

class Claim : public ShareClaim {
 public:
  Claim(FileId id, Opening opening) : id_(id), opening_(opening) {}
  ~Claim() override {
    if (fd_ >= 0 && !TableOf(id_).Release(id_, &opening_, fd_)) ::close(fd_);
  }
  bool Take(int fd) {
    if (!TableOf(id_).Claim(id_, fd, &opening_)) return false;
    fd_ = fd;
    return true;
  }
  int fd() const override { return fd_; }

 private:
  FileId id_;
  Opening opening_;
  int fd_ = -1;  // owned once claimed
};

// A handle that reads and lets others only read (a note a search opens) stands
// against exactly the handles that need an exclusive lock: those that write or
// refuse readers. So a shared lock on its own descriptor settles it both ways,
// against this process's handles (whose lock sits on another descriptor) as
// against other processes', and it keeps no entry in the table.
class HostLockedClaim : public ShareClaim {
 public:
  explicit HostLockedClaim(int fd) : fd_(fd) {}
  ~HostLockedClaim() override { ::close(fd_); }  // closing drops the lock
  int fd() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ShareClaim> ClaimSharing(int fd, const struct stat& info, DWORD access, DWORD share) {
  const Opening opening{access, share};
  if (LockFor(opening) == Lock::Shared) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return nullptr;
    }
    return std::make_unique<HostLockedClaim>(fd);
  }
  auto claim = std::make_unique<Claim>(FileId{info.st_dev, info.st_ino}, opening);
  if (!claim->Take(fd)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return nullptr;
  }
  return claim;
}

}  // namespace quorix::files
