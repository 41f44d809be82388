// The sharing rules of open files. A handle that reads and lets others only
// read (as a search opens each note) takes a shared flock lock on its own
// descriptor: that lock stands against exactly the handles the platform refuses
// beside it, those that write or refuse readers, whose locks are exclusive, in
// this process or another. Every other handle of a host file is known to the
// process's table, and a new open is checked against each of them exactly as
// the platform does. Towards other processes such a file carries one flock
// lock, as strong as the table's handles need: exclusive while any of them
// writes or refuses readers. The lock sits on the descriptor of one of the
// handles, so an open file costs one descriptor; when that handle closes first,
// its descriptor stays open for the others' lock until the file's last handle
// is gone.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

#include "platform/types.h"

namespace quorix::files {

// The registration of one open handle; it owns the handle's descriptor, and
// dropping it ends the handle's claims and closes the descriptor (or leaves it
// to the table while it carries the lock of the file's other handles).
class ShareClaim {
 public:
  virtual ~ShareClaim() = default;
  virtual int fd() const = 0;
};

// Claims access/share for the host file fd refers to; on success the claim owns
// fd. Null with ERROR_SHARING_VIOLATION when a handle of this process or another
// process's lock stands against it; fd then stays the caller's.
// info is fd's status, as the caller has just read it.
std::unique_ptr<ShareClaim> ClaimSharing(int fd, const struct stat& info, DWORD access, DWORD share);

}  // namespace quorix::files
