// Per-thread message queues: posting, GetMessageW, PeekMessageW, PostQuitMessage,
// and the hooks through which the windows area joins in.
#include "kernel/thread_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kernel/thread_end.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

struct PostedMessage {
  std::uint64_t sequence;  // identifies the message while the lock is let go
  MSG msg;
};

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<PostedMessage> posted;  // only the owning thread removes from it
  std::uint64_t nextSequence = 0;
  bool quitPending = false;
  int quitCode = 0;
  // Counts posts and wakes, so a waiter notices any that happened after it looked.
  std::uint64_t generation = 0;
};

struct QueueRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& TheRegistry() {
  // Never destroyed: threads still running at exit keep posting.
  static QueueRegistry* registry = new QueueRegistry;
  return *registry;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) {
  QueueRegistry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.queues.find(threadId);
  return found == registry.queues.end() ? nullptr : found->second;
}

// The calling thread's queue; its destructor removes it when the thread exits.
struct OwnQueue {
  std::shared_ptr<ThreadQueue> queue;
  ~OwnQueue() { EndCurrentThreadQueue(); }
};
thread_local OwnQueue t_ownQueue;

ThreadQueue& CurrentQueue() {
  if (!t_ownQueue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    QueueRegistry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.queues[GetCurrentThreadId()] = queue;
    t_ownQueue.queue = std::move(queue);
  }
  return *t_ownQueue.queue;
}

std::atomic<WindowFilter> g_windowFilter{nullptr};
std::atomic<MessageSource> g_messageSource{nullptr};

// The value -1 as a window filter asks for thread messages only, as on the handheld.
bool IsThreadOnlyFilter(HWND filter) { return filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)); }

// What can be decided without the windows area's hook: true/false, or nothing.
std::optional<bool> PassesWithoutHook(HWND filter, const MSG& msg) {
  if (msg.message == WM_QUIT || !filter) return true;
  if (IsThreadOnlyFilter(filter)) return msg.hwnd == nullptr;
  if (!msg.hwnd) return false;
  if (msg.hwnd == filter) return true;
  return std::nullopt;
}

// The sequence number of the first posted message that passes both filters, or
// nothing. The windows area's hook is called without the queue's lock (it takes
// locks of its own, which posting threads may hold while they post); this is
// safe because only this thread removes messages from its queue.
std::optional<std::uint64_t> FindPosted(ThreadQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
  struct Candidate {
    std::uint64_t sequence;
    HWND hwnd;
  };
  std::vector<Candidate> undecided;
  {
    std::lock_guard lock(queue.mutex);
    for (const PostedMessage& posted : queue.posted) {
      const MSG& msg = posted.msg;
      if (msg.message != WM_QUIT && !MessageInRange(msg.message, filterMin, filterMax)) continue;
      const std::optional<bool> passes = PassesWithoutHook(filter, msg);
      if (!passes) {
        undecided.push_back({posted.sequence, msg.hwnd});
      } else if (*passes) {
        if (undecided.empty()) return posted.sequence;
        undecided.push_back({posted.sequence, nullptr});  // passes; later ones cannot come first
        break;
      }
    }
  }
  WindowFilter matches = g_windowFilter.load(std::memory_order_acquire);
  for (const Candidate& candidate : undecided) {
    if (!candidate.hwnd || (matches && matches(filter, candidate.hwnd))) return candidate.sequence;
  }
  return std::nullopt;
}

struct Lookup {
  bool found = false;
  std::uint64_t generation = 0;  // of the queue when it was looked at
  DWORD nextTick = INFINITE;     // when the message source may have something
};

// One look for a message for the calling thread, in the order documented in
// thread_queue.h.
Lookup LookForMessage(ThreadQueue& queue, MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags) {
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  Lookup result;
  {
    std::lock_guard lock(queue.mutex);
    result.generation = queue.generation;
  }
  const std::optional<std::uint64_t> sequence = FindPosted(queue, filter, filterMin, filterMax);
  {
    std::lock_guard lock(queue.mutex);
    if (sequence) {
      auto it = std::find_if(queue.posted.begin(), queue.posted.end(),
                             [&](const PostedMessage& posted) { return posted.sequence == *sequence; });
      *msg = it->msg;
      if (remove) queue.posted.erase(it);
      result.found = true;
      return result;
    }
    if (queue.quitPending) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), POINT{0, 0}};
      if (remove) queue.quitPending = false;
      result.found = true;
      return result;
    }
  }
  // Asked without the queue's lock: the source may post to this very queue.
  if (MessageSource source = g_messageSource.load(std::memory_order_acquire)) {
    DWORD nextTick = INFINITE;
    if (source(msg, filter, filterMin, filterMax, removeFlags, &nextTick)) {
      result.found = true;
      return result;
    }
    result.nextTick = nextTick;
  }
  return result;
}

bool HasChanged(ThreadQueue& queue, std::uint64_t generation) {
  std::lock_guard lock(queue.mutex);
  return queue.generation != generation;
}

// Sleeps until the queue changes after `generation` or the tick count reaches nextTick.
void WaitForChange(ThreadQueue& queue, std::uint64_t generation, DWORD nextTick) {
  std::unique_lock lock(queue.mutex);
  auto changed = [&] { return queue.generation != generation; };
  if (nextTick == INFINITE) {
    queue.changed.wait(lock, changed);
    return;
  }
  // Tick counts wrap; the distance ahead is what counts.
  const auto ahead = static_cast<std::int32_t>(nextTick - GetTickCount());
  if (ahead <= 0) return;
  queue.changed.wait_for(lock, std::chrono::milliseconds(ahead), changed);
}

void Bump(ThreadQueue& queue) {
  ++queue.generation;
  queue.changed.notify_all();
}

}  // namespace

bool PostToThreadQueue(DWORD threadId, const MSG& msg) {
  auto queue = FindQueue(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  MSG stamped = msg;
  if (stamped.time == 0) stamped.time = GetTickCount();
  std::lock_guard lock(queue->mutex);
  queue->posted.push_back(PostedMessage{queue->nextSequence++, stamped});
  Bump(*queue);
  return true;
}

bool ThreadHasQueue(DWORD threadId) { return FindQueue(threadId) != nullptr; }

void EnsureCurrentThreadQueue() { CurrentQueue(); }

void SetWindowFilter(WindowFilter matches) { g_windowFilter.store(matches, std::memory_order_release); }

void SetMessageSource(MessageSource source) { g_messageSource.store(source, std::memory_order_release); }

void WakeThreadQueue(DWORD threadId) {
  if (auto queue = FindQueue(threadId)) {
    std::lock_guard lock(queue->mutex);
    Bump(*queue);
  }
}

void EndCurrentThreadQueue() {
  if (!t_ownQueue.queue) return;
  QueueRegistry& registry = TheRegistry();
  {
    std::lock_guard lock(registry.mutex);
    auto found = registry.queues.find(GetCurrentThreadId());
    if (found != registry.queues.end() && found->second == t_ownQueue.queue) registry.queues.erase(found);
  }
  t_ownQueue.queue.reset();
}

}  // namespace quorix::kernel

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return quorix::kernel::PostToThreadQueue(threadId, MSG{nullptr, message, wParam, lParam, 0, POINT{0, 0}}) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto& queue = quorix::kernel::CurrentQueue();
  for (;;) {
    auto look = quorix::kernel::LookForMessage(queue, msg, window, filterMin, filterMax, PM_REMOVE);
    if (look.found) return msg->message == WM_QUIT ? FALSE : TRUE;
    quorix::kernel::WaitForChange(queue, look.generation, look.nextTick);
  }
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& queue = quorix::kernel::CurrentQueue();
  auto look = quorix::kernel::LookForMessage(queue, msg, window, filterMin, filterMax, removeFlags);
  // Something posted while the message source was asked deserves one more look.
  if (!look.found && quorix::kernel::HasChanged(queue, look.generation)) {
    look = quorix::kernel::LookForMessage(queue, msg, window, filterMin, filterMax, removeFlags);
  }
  return look.found ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  auto& queue = quorix::kernel::CurrentQueue();
  std::lock_guard lock(queue.mutex);
  queue.quitPending = true;
  queue.quitCode = exitCode;
  quorix::kernel::Bump(queue);
}
