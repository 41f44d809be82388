// Threads: creation (running or suspended), resume, priorities, ids, exit codes
// and ExitThread, on POSIX threads.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "kernel/exit_status.h"
#include "kernel/thread_end.h"
#include "kernel/thread_priority.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

// The handle GetCurrentThread returns: valid only in the calling thread.
HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

class ThreadObject : public EndingObject {
 public:
  explicit ThreadObject(DWORD suspendCount) : suspendCount_(suspendCount) {}

  // On the new thread: makes its id known to the creator.
  void AnnounceStarted(DWORD threadId) {
    std::lock_guard lock(control_);
    threadId_ = threadId;
    alive_ = true;
    controlChanged_.notify_all();
  }

  // On the creator: the new thread's id, once it has announced itself.
  DWORD AwaitStarted() {
    std::unique_lock lock(control_);
    controlChanged_.wait(lock, [&] { return threadId_ != 0; });
    return threadId_;
  }

  // On the new thread: blocks while the thread is suspended.
  void WaitWhileSuspended() {
    std::unique_lock lock(control_);
    controlChanged_.wait(lock, [&] { return suspendCount_ == 0; });
  }

  DWORD Resume() {
    std::lock_guard lock(control_);
    const DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) controlChanged_.notify_all();
    return previous;
  }

  // Runs action(threadId) while the thread cannot end, so its id cannot be
  // given to another thread meanwhile; returns whether the thread was alive.
  template <class Action>
  bool WhileAlive(Action action) {
    std::lock_guard lock(control_);
    if (!alive_) return false;
    action(threadId_);
    return true;
  }

  int lastPriority() const { return lastPriority_.load(); }
  void setLastPriority(int priority) { lastPriority_.store(priority); }

  void End(DWORD exitCode) {
    {
      std::lock_guard lock(control_);
      alive_ = false;
    }
    MarkEnded(exitCode);
  }

 private:
  std::mutex control_;
  std::condition_variable controlChanged_;
  DWORD threadId_ = 0;  // guarded by control_
  bool alive_ = false;  // guarded by control_
  DWORD suspendCount_;  // guarded by control_
  std::atomic<int> lastPriority_{THREAD_PRIORITY_NORMAL};
};

// The exit code handed to ExitThread, read while the thread unwinds.
thread_local DWORD t_exitThreadCode = 0;

struct StartRecord {
  std::shared_ptr<ThreadObject> thread;
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
};

// Signals a layer thread's handle as the last thing the thread does. It is the
// thread's first thread-local object with a destructor, so it is destroyed after
// all the others (such as the thread's own connection to the object store):
// whoever waited for the handle finds everything the thread held released.
struct HandleSignal {
  std::shared_ptr<ThreadObject> thread;
  DWORD exitCode = 0;
  ~HandleSignal() {
    if (thread) thread->End(exitCode);
  }
};
thread_local HandleSignal t_handleSignal;

// Ends a thread of the layer on every path out of its routine (a return, or the
// unwinding of ExitThread): first what it leaves behind, then, once its
// thread-local objects are gone too, its handle.
class ThreadEnding {
 public:
  ThreadEnding() = default;
  ~ThreadEnding() {
    ReleaseCurrentThreadState();
    t_handleSignal.exitCode = returned_ ? returnedCode_ : t_exitThreadCode;
  }
  ThreadEnding(const ThreadEnding&) = delete;
  ThreadEnding& operator=(const ThreadEnding&) = delete;

  void Returned(DWORD code) {
    returned_ = true;
    returnedCode_ = code;
  }

 private:
  bool returned_ = false;
  DWORD returnedCode_ = 0;
};

void* RunThread(void* raw) {
  std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(raw));
  // First of all, so that it is destroyed last.
  t_handleSignal.thread = start->thread;
  ThreadEnding ending;
  // A new thread starts at normal priority, as on the handheld, whatever its
  // creator's; the host only lets an unprivileged process lower a nice value,
  // so a thread created by a lowered thread may stay lower.
  int nice = 0;
  if (GetThreadNice(GetCurrentThreadId(), &nice) && nice != NiceForPriority(THREAD_PRIORITY_NORMAL)) {
    SetThreadNice(GetCurrentThreadId(), NiceForPriority(THREAD_PRIORITY_NORMAL));
  }
  start->thread->AnnounceStarted(GetCurrentThreadId());
  start->thread->WaitWhileSuspended();
  ending.Returned(start->routine(start->parameter));
  return nullptr;
}

// A thread given by handle: the pseudo handle means the calling thread.
struct ThreadTarget {
  std::shared_ptr<ThreadObject> object;  // null for the pseudo handle
  bool valid = false;
};

ThreadTarget ResolveThread(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle) return {nullptr, true};
  auto object = LookupHandleOf<ThreadObject>(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return {object, object != nullptr};
}

}  // namespace
}  // namespace quorix::kernel

using quorix::kernel::ThreadObject;

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

HANDLE GetCurrentThread() { return quorix::kernel::kCurrentThreadPseudoHandle; }

HANDLE CreateThread(SECURITY_ATTRIBUTES*, DWORD, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The stack size is a hint on the handheld too; the host's default (8 MiB)
  // is larger than any the programs ask for.
  auto thread = std::make_shared<ThreadObject>((creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  auto record = std::make_unique<quorix::kernel::StartRecord>(quorix::kernel::StartRecord{thread, start, parameter});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t native;
  const int failed = pthread_create(&native, &attributes, &quorix::kernel::RunThread, record.get());
  pthread_attr_destroy(&attributes);
  if (failed) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  record.release();  // the new thread owns it now
  const DWORD id = thread->AwaitStarted();
  if (threadId) *threadId = id;
  return quorix::kernel::RegisterHandle(std::move(thread));
}

DWORD ResumeThread(HANDLE thread) {
  auto object = quorix::kernel::LookupHandleOf<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFF;
  }
  return object->Resume();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto target = quorix::kernel::ResolveThread(thread);
  if (!target.valid) return FALSE;
  const int nice = quorix::kernel::NiceForPriority(priority);
  if (!target.object) return quorix::kernel::SetThreadNice(GetCurrentThreadId(), nice) ? TRUE : FALSE;
  bool applied = true;
  target.object->WhileAlive([&](DWORD id) { applied = quorix::kernel::SetThreadNice(id, nice); });
  if (!applied) return FALSE;
  target.object->setLastPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto target = quorix::kernel::ResolveThread(thread);
  if (!target.valid) return THREAD_PRIORITY_ERROR_RETURN;
  int nice = 0;
  if (!target.object) {
    return quorix::kernel::GetThreadNice(GetCurrentThreadId(), &nice) ? quorix::kernel::PriorityForNice(nice)
                                                                      : THREAD_PRIORITY_ERROR_RETURN;
  }
  // A running thread reports what the host scheduler really has; an ended one
  // the last priority it was given.
  bool read = false;
  target.object->WhileAlive([&](DWORD id) { read = quorix::kernel::GetThreadNice(id, &nice); });
  return read ? quorix::kernel::PriorityForNice(nice) : target.object->lastPriority();
}

void ExitThread(DWORD exitCode) {
  quorix::kernel::t_exitThreadCode = exitCode;
  // Unwinds the thread's stack (running destructors, and the layer's own
  // end-of-thread work for threads it created) and ends it.
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (thread == quorix::kernel::kCurrentThreadPseudoHandle) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  // Also the main thread of a started process (quorix::kernel::EndingObject).
  auto object = quorix::kernel::LookupHandleOf<quorix::kernel::EndingObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->ExitCode();
  return TRUE;
}
