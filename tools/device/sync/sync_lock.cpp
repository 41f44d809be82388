// The device's sync lock (see sync_lock.h): flock on a file of the run folder.
#include "sync_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device_folder.h"
#include "tool_error.h"

namespace quorix::device_tool {

// Takes the lock without blocking first, so that the notice appears only when there is a wait,
// then blocks, retrying when a signal interrupts.
SyncLock::SyncLock(std::ostream& notice) {
  const std::string file = (DeviceRunFolder() / "sync.lock").string();
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw ToolError("cannot open the sync lock " + file + ": " + std::strerror(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  notice << "another sync of this device is running; waiting for it to end\n";
  notice.flush();
  int result = 0;
  while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    // Saved because close may change errno. The close is needed here, as the destructor does not
    // run when a constructor throws.
    const int error = errno;
    ::close(fd_);
    throw ToolError(std::string("cannot take the sync lock: ") + std::strerror(error));
  }
}

SyncLock::~SyncLock() { ::close(fd_); }

}  // namespace quorix::device_tool
