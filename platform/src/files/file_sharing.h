// The sharing rules of open files. Within the process every open handle of a
// host file is known, and a new open is checked against each of them exactly as
// the platform does. Towards other processes each host file carries one flock
// lock, as strong as the handles open in this process need: exclusive while any
// of them writes or refuses readers, shared while any refuses writers.
#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/types.h"

namespace quorix::files {

// The registration of one open handle; dropping it ends the handle's claims.
class ShareClaim {
 public:
  virtual ~ShareClaim() = default;
};

// Claims access/share for the host file fd refers to. Null with
// ERROR_SHARING_VIOLATION when a handle of this process or another process's
// lock stands against it.
std::unique_ptr<ShareClaim> ClaimSharing(int fd, DWORD access, DWORD share);

}  // namespace quorix::files
