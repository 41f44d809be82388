// Waiting for one or several kernel objects: the dispatcher lock, waiter
// registration, and WaitForSingleObject / WaitForMultipleObjects.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>

#include "kernel/waitable.h"
#include "platform/kernel.h"

namespace quorix::kernel {

struct Waiter {
  std::condition_variable wake;
};

namespace {

std::mutex& DispatcherMutex() {
  // Never destroyed: threads still waiting at exit keep using it.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Registers a waiter with every object for the duration of one wait; removed
// again on every path. Lives inside the dispatcher lock's scope.
class WaiterRegistration {
 public:
  WaiterRegistration(Waiter& waiter, const std::vector<std::shared_ptr<WaitableObject>>& objects)
      : waiter_(waiter), objects_(objects) {
    for (const auto& object : objects_) object->AddWaiter(&waiter_);
  }
  ~WaiterRegistration() {
    for (const auto& object : objects_) object->RemoveWaiter(&waiter_);
  }
  WaiterRegistration(const WaiterRegistration&) = delete;
  WaiterRegistration& operator=(const WaiterRegistration&) = delete;

 private:
  Waiter& waiter_;
  const std::vector<std::shared_ptr<WaitableObject>>& objects_;
};

// With the dispatcher lock held: takes what the wait asks for if it can be had
// now and returns the wait result, or nothing when the caller has to wait on.
std::optional<DWORD> TryTake(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll, DWORD threadId) {
  if (!waitAll) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]->IsSignalledFor(threadId)) continue;
      const bool abandoned = objects[i]->Acquire(threadId);
      return static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
    }
    return std::nullopt;
  }
  for (const auto& object : objects) {
    if (!object->IsSignalledFor(threadId)) return std::nullopt;
  }
  std::optional<std::size_t> firstAbandoned;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->Acquire(threadId) && !firstAbandoned) firstAbandoned = i;
  }
  return firstAbandoned ? static_cast<DWORD>(WAIT_ABANDONED_0 + *firstAbandoned) : WAIT_OBJECT_0;
}

DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupHandleOf<WaitableObject>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Waiting for all of one object twice could never be satisfied atomically.
    if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }

  const DWORD threadId = GetCurrentThreadId();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  Waiter waiter;
  auto lock = LockDispatcher();
  if (auto taken = TryTake(objects, waitAll, threadId)) return *taken;
  if (milliseconds == 0) return WAIT_TIMEOUT;

  WaiterRegistration registration(waiter, objects);
  for (;;) {
    bool expired = false;
    if (milliseconds == INFINITE) {
      waiter.wake.wait(lock);
    } else {
      expired = waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    if (auto taken = TryTake(objects, waitAll, threadId)) return *taken;
    if (expired) return WAIT_TIMEOUT;
  }
}

}  // namespace

std::unique_lock<std::mutex> LockDispatcher() { return std::unique_lock(DispatcherMutex()); }

void WaitableObject::AddWaiter(Waiter* waiter) { waiters_.push_back(waiter); }

void WaitableObject::RemoveWaiter(Waiter* waiter) {
  auto found = std::find(waiters_.begin(), waiters_.end(), waiter);
  if (found != waiters_.end()) waiters_.erase(found);
}

void WaitableObject::NotifyWaiters() {
  for (Waiter* waiter : waiters_) waiter->wake.notify_one();
}

}  // namespace quorix::kernel

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return quorix::kernel::WaitForObjects(1, &handle, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return quorix::kernel::WaitForObjects(count, handles, waitAll != FALSE, milliseconds);
}
