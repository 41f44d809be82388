// Objects that run and end with an exit code: threads and processes. Their
// handles are signalled once they have ended, and stay so.
#pragma once

#include "kernel/waitable.h"
#include "platform/kernel.h"

namespace quorix::kernel {

class EndingObject : public WaitableObject {
 public:
  bool IsSignalledFor(DWORD) const override { return ended_; }

  // STILL_ACTIVE while running, then the exit code.
  DWORD ExitCode() const {
    auto lock = LockDispatcher();
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }

  void MarkEnded(DWORD exitCode) {
    auto lock = LockDispatcher();
    exitCode_ = exitCode;
    ended_ = true;
    NotifyWaiters();
  }

 private:
  bool ended_ = false;     // guarded by the dispatcher lock
  DWORD exitCode_ = 0;     // guarded by the dispatcher lock
};

}  // namespace quorix::kernel
