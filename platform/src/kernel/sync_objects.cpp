// Events (manual and auto reset) and mutexes (recursive ownership, abandonment
// when the owner ends), unnamed or named.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/named_objects.h"
#include "kernel/thread_end.h"
#include "kernel/waitable.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

class EventObject : public WaitableObject {
 public:
  EventObject(bool manualReset, bool signalled, std::shared_ptr<DeviceNameLock> nameLock)
      : manualReset_(manualReset), signalled_(signalled), nameLock_(std::move(nameLock)) {}

  bool IsSignalledFor(DWORD) const override { return signalled_; }
  bool Acquire(DWORD) override {
    if (!manualReset_) signalled_ = false;
    return false;
  }

  void Set() {
    auto lock = LockDispatcher();
    signalled_ = true;
    NotifyWaiters();
  }
  void Reset() {
    auto lock = LockDispatcher();
    signalled_ = false;
  }

 private:
  const bool manualReset_;
  bool signalled_;  // guarded by the dispatcher lock
  std::shared_ptr<DeviceNameLock> nameLock_;
};

class MutexObject;

// The mutexes the calling thread owns, so they can be abandoned when it ends.
// Ownership does not keep a mutex alive: as on the handheld, closing its last
// handle ends it (and frees its name) even while it is owned.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> mutexes;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
 public:
  explicit MutexObject(std::shared_ptr<DeviceNameLock> nameLock) : nameLock_(std::move(nameLock)) {}

  bool IsSignalledFor(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }

  // Runs on the thread that takes the mutex (a wait, or creation owned).
  bool Acquire(DWORD threadId) override {
    if (owner_ == 0) {
      owner_ = threadId;
      t_owned.mutexes.push_back(weak_from_this());
    }
    ++count_;
    return std::exchange(abandoned_, false);
  }

  bool Release(DWORD threadId) {
    auto lock = LockDispatcher();
    if (owner_ != threadId || count_ == 0) return false;
    if (--count_ == 0) {
      owner_ = 0;
      std::erase_if(t_owned.mutexes, [this](const std::weak_ptr<MutexObject>& owned) {
        auto mutex = owned.lock();
        return !mutex || mutex.get() == this;
      });
      NotifyWaiters();
    }
    return true;
  }

  // Dispatcher lock held; the owning thread is ending.
  void Abandon() {
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    NotifyWaiters();
  }

 private:
  DWORD owner_ = 0;         // guarded by the dispatcher lock; 0 = not owned
  DWORD count_ = 0;         // recursive ownership count
  bool abandoned_ = false;  // the next taker learns that the owner ended holding it
  std::shared_ptr<DeviceNameLock> nameLock_;
};

OwnedMutexes::~OwnedMutexes() { AbandonCurrentThreadMutexes(); }

// Creates an object, or opens the process's object of that name; sets the last
// error to ERROR_ALREADY_EXISTS or ERROR_SUCCESS as the platform does.
template <class T>
HANDLE CreateObject(LPCWSTR name, const std::function<std::shared_ptr<T>(bool existedElsewhere,
                                                                          std::shared_ptr<DeviceNameLock>)>& make) {
  if (!name || !*name) {
    auto object = make(false, nullptr);
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::move(object));
  }
  bool existed = false;
  auto object = OpenOrCreateNamedObject(
      WideView(name), [&](bool elsewhere, std::shared_ptr<DeviceNameLock> lock) { return make(elsewhere, std::move(lock)); },
      &existed);
  if (!object) return nullptr;
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) {  // the name belongs to an object of another kind
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE handle = RegisterHandle(std::move(typed));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

void AbandonCurrentThreadMutexes() {
  if (t_owned.mutexes.empty()) return;
  auto lock = LockDispatcher();
  for (const auto& owned : t_owned.mutexes) {
    if (auto mutex = owned.lock()) mutex->Abandon();
  }
  t_owned.mutexes.clear();
}

}  // namespace quorix::kernel

using quorix::kernel::DeviceNameLock;
using quorix::kernel::EventObject;
using quorix::kernel::MutexObject;

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return quorix::kernel::CreateObject<EventObject>(
      name, [&](bool, std::shared_ptr<DeviceNameLock> lock) {
        return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE, std::move(lock));
      });
}

BOOL SetEvent(HANDLE event) {
  auto object = quorix::kernel::LookupHandleOf<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = quorix::kernel::LookupHandleOf<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Reset();
  return TRUE;
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name) {
  return quorix::kernel::CreateObject<MutexObject>(
      name, [&](bool existedElsewhere, std::shared_ptr<DeviceNameLock> lock) {
        auto mutex = std::make_shared<MutexObject>(std::move(lock));
        // Only the creator of a mutex gets initial ownership; a name another
        // process of the device already holds counts as existing.
        if (initialOwner && !existedElsewhere) {
          auto dispatcher = quorix::kernel::LockDispatcher();
          mutex->Acquire(GetCurrentThreadId());
        }
        return mutex;
      });
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = quorix::kernel::LookupHandleOf<MutexObject>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Release(GetCurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
