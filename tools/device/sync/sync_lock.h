// Keeps two syncs of one device from interleaving: an exclusive lock on
// run/sync.lock in the device folder, held while a sync writes. A second sync
// says that it waits, then waits for the first to end. The lock goes with the
// process, so a sync that is killed never leaves it held.
#pragma once

#include <ostream>

namespace quorix::device_tool {

class SyncLock {
 public:
  // Takes the lock, telling `notice` when it has to wait for it.
  explicit SyncLock(std::ostream& notice);
  ~SyncLock();
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace quorix::device_tool
