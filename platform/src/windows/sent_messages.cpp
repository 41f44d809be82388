// Sending across threads (see sent_messages.h).
#include "windows/sent_messages.h"

#include <chrono>
#include <condition_variable>

#include "kernel/thread_queue.h"
#include "windows/internal_messages.h"
#include "windows/window_table.h"

namespace quorix::windows {

// Hands a message to another thread and brings the result back. SendAndWait puts a Pending on the
// target thread's queue, wakes that thread and blocks on the Pending's own condition variable.
// RunPending takes entries off in order, runs the window procedure and signals the sender. Both
// sides share ownership of the Pending, so it outlives a sender that gave up waiting. mutex_
// guards the queues and each Pending's mutex guards its outcome.
struct SentMessages::Pending {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
  LRESULT result = 0;
};

SentMessages& SentMessages::Instance() {
  // Never destroyed, as the window table: every thread's queue asks it, also at exit.
  static SentMessages* instance = new SentMessages;
  return *instance;
}

std::optional<LRESULT> SentMessages::SendAndWait(DWORD thread, HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, DWORD timeoutMs) {
  auto pending = std::make_shared<Pending>();
  pending->window = window;
  pending->message = message;
  pending->wParam = wParam;
  pending->lParam = lParam;
  {
    std::lock_guard lock(mutex_);
    queues_[thread].push_back(pending);
  }
  kernel::WakeThreadQueue(thread);
  std::unique_lock lock(pending->mutex);
  // The predicate covers a message finished before the wait begins, as well as spurious wakeups.
  auto isDone = [&] { return pending->done; };
  if (timeoutMs == INFINITE) {
    pending->finished.wait(lock, isDone);
  } else if (!pending->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), isDone)) {
    // The window's thread may still pick it up; it then runs for nobody.
    return std::nullopt;
  }
  // done without ran means that no procedure was found for the window when its thread reached the
  // message.
  if (!pending->ran) return std::nullopt;
  return pending->result;
}

bool SentMessages::RunPending(DWORD thread) {
  bool any = false;
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      // The lock ends with this block, before the procedure runs, because the procedure may itself
      // send messages and need the queues.
      std::lock_guard lock(mutex_);
      auto found = queues_.find(thread);
      if (found == queues_.end() || found->second.empty()) return any;
      next = std::move(found->second.front());
      found->second.pop_front();
    }
    any = true;
    WNDPROC procedure = ProcedureOf(next->window);
    LRESULT result = 0;
    if (procedure && next->message == kForegroundRequest) result = SetForegroundWindow(next->window);
    else if (procedure) result = procedure(next->window, next->message, next->wParam, next->lParam);
    {
      std::lock_guard lock(next->mutex);
      next->result = result;
      next->ran = procedure != nullptr;
      next->done = true;
    }
    next->finished.notify_all();
  }
}

}  // namespace quorix::windows
