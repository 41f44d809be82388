// Objects that WaitForSingleObject/WaitForMultipleObjects can wait for.
//
// Every signal state of every waitable object is guarded by one process-wide
// dispatcher lock, so that a wait for several objects sees them all at one
// instant and takes them atomically (wait-all). A waiting thread registers
// itself with each object it waits for; an object that becomes signalled wakes
// exactly those threads, which then re-check under the lock.
//
// A new kind overrides IsSignalledFor and, when taking the signal changes the
// object (auto-reset event, mutex), Acquire; whatever changes its state calls
// NotifyWaiters while still holding the dispatcher lock.
#pragma once

#include <mutex>
#include <vector>

#include "kernel/handle_table.h"

namespace quorix::kernel {

struct Waiter;

// The dispatcher lock. Held only for short state changes, never while blocking
// on anything but a waiter's condition variable.
std::unique_lock<std::mutex> LockDispatcher();

class WaitableObject : public KernelObject {
 public:
  // Called with the dispatcher lock held.
  virtual bool IsSignalledFor(DWORD threadId) const = 0;
  // Takes the signal for threadId (only called when IsSignalledFor is true);
  // returns true when the object was abandoned (a mutex whose owner ended).
  virtual bool Acquire(DWORD threadId) {
    (void)threadId;
    return false;
  }

  // For the wait code: register or remove a waiting thread (dispatcher lock held).
  void AddWaiter(Waiter* waiter);
  void RemoveWaiter(Waiter* waiter);

 protected:
  // Wakes every thread waiting for this object; dispatcher lock held.
  void NotifyWaiters();

 private:
  std::vector<Waiter*> waiters_;
};

}  // namespace quorix::kernel
