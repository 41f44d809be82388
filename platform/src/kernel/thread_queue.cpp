// Per-thread message queues: posting, GetMessageW, PeekMessageW, PostQuitMessage,
// and the hooks through which the windows area joins in.
#include "kernel/thread_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "kernel/thread_end.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

// One thread's queue. Posting threads append to `posted` under the lock; the
// owner moves everything posted into `taken` in one go and looks through that
// without the lock, so a post costs an append, and a wake only when the owner
// sleeps. Both are vectors that hand their room back and forth: once the
// owner has used up what it took, the two are swapped, so a find posting tens
// of thousands of rows allocates nothing per row, and no thread frees memory
// another thread's allocator handed out (which contends for that allocator's
// lock).
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<MSG> posted;  // guarded by mutex; newer than everything in taken
  bool quitPending = false;
  int quitCode = 0;
  // Counts posts and wakes, so a waiter notices any that happened after it looked.
  std::uint64_t generation = 0;
  bool ownerWaiting = false;  // the owner sleeps on `changed`, and no one has woken it yet

  // The owner's alone: posted messages it has taken, oldest first, from
  // taken[takenFirst] on (those before it were delivered).
  std::vector<MSG> taken;
  std::size_t takenFirst = 0;
};

struct QueueRegistry {
  std::shared_mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& TheRegistry() {
  // Never destroyed: threads still running at exit keep posting.
  static QueueRegistry* registry = new QueueRegistry;
  return *registry;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) {
  QueueRegistry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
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
    std::unique_lock lock(registry.mutex);
    registry.queues[GetCurrentThreadId()] = queue;
    t_ownQueue.queue = std::move(queue);
  }
  return *t_ownQueue.queue;
}

std::atomic<WindowFilter> g_windowFilter{nullptr};
std::atomic<MessageSource> g_messageSource{nullptr};

// The value -1 as a window filter asks for thread messages only, as on the handheld.
bool IsThreadOnlyFilter(HWND filter) { return filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)); }

// Whether msg passes the window filter. The windows area's hook takes locks of
// its own (which posting threads may hold while they post), so it is only asked
// while the queue's lock is not held.
bool PassesWindowFilter(HWND filter, const MSG& msg) {
  if (msg.message == WM_QUIT || !filter) return true;
  if (IsThreadOnlyFilter(filter)) return msg.hwnd == nullptr;
  if (!msg.hwnd) return false;
  if (msg.hwnd == filter) return true;
  WindowFilter matches = g_windowFilter.load(std::memory_order_acquire);
  return matches && matches(filter, msg.hwnd);
}

// The index of the first taken message from `from` on that passes both
// filters, or the end.
std::size_t FindTaken(const ThreadQueue& queue, std::size_t from, HWND filter, UINT filterMin, UINT filterMax) {
  for (std::size_t index = from; index < queue.taken.size(); ++index) {
    const MSG& msg = queue.taken[index];
    if ((msg.message == WM_QUIT || MessageInRange(msg.message, filterMin, filterMax)) && PassesWindowFilter(filter, msg))
      return index;
  }
  return queue.taken.size();
}

// Removes a delivered taken message: the oldest one costs a step forward, one
// a filter picked from further on is erased.
void RemoveTaken(ThreadQueue& queue, std::size_t index) {
  if (index == queue.takenFirst) {
    ++queue.takenFirst;
  } else {
    queue.taken.erase(queue.taken.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

// Moves everything posted to the end of what the owner has taken, under the
// queue's lock; returns where the newly taken messages start.
std::size_t TakePosted(ThreadQueue& queue) {
  if (queue.takenFirst == queue.taken.size()) {
    // All taken were delivered: the two vectors trade places, each keeping its
    // room, unless a backlog made it large: that is given back.
    constexpr std::size_t kKeptRoom = 4096;
    queue.taken.clear();
    if (queue.taken.capacity() > kKeptRoom) std::vector<MSG>().swap(queue.taken);
    queue.takenFirst = 0;
    queue.taken.swap(queue.posted);
    return 0;
  }
  // Messages a filter left behind stay; those delivered before them go, so
  // that a message no look ever takes does not keep the rest from being freed.
  queue.taken.erase(queue.taken.begin(), queue.taken.begin() + static_cast<std::ptrdiff_t>(queue.takenFirst));
  queue.takenFirst = 0;
  const std::size_t start = queue.taken.size();
  queue.taken.insert(queue.taken.end(), queue.posted.begin(), queue.posted.end());
  queue.posted.clear();
  return start;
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
  const auto deliver = [&](std::size_t index) {
    *msg = queue.taken[index];
    if (remove) RemoveTaken(queue, index);
    result.found = true;
    return result;
  };
  // Everything still posted is newer than what was taken: a match among the
  // taken is the oldest one, and is had without the lock that posting threads
  // contend for (a find's rows come in batches: one lock takes them all).
  if (const std::size_t index = FindTaken(queue, queue.takenFirst, filter, filterMin, filterMax);
      index != queue.taken.size())
    return deliver(index);
  std::size_t fresh = 0;
  {
    std::lock_guard lock(queue.mutex);
    result.generation = queue.generation;
    fresh = TakePosted(queue);
  }
  if (const std::size_t index = FindTaken(queue, fresh, filter, filterMin, filterMax); index != queue.taken.size())
    return deliver(index);
  {
    std::lock_guard lock(queue.mutex);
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
  if (changed()) return;
  std::int32_t ahead = 0;
  if (nextTick != INFINITE) {
    // Tick counts wrap; the distance ahead is what counts.
    ahead = static_cast<std::int32_t>(nextTick - GetTickCount());
    if (ahead <= 0) return;
  }
  queue.ownerWaiting = true;
  if (nextTick == INFINITE)
    queue.changed.wait(lock, changed);
  else
    queue.changed.wait_for(lock, std::chrono::milliseconds(ahead), changed);
  queue.ownerWaiting = false;
}

// Marks a change under the queue's lock (held by `lock`) and wakes the owner
// only when it sleeps; the notification follows the unlock, so the owner does
// not wake into a lock still held. The owner is the only thread that sleeps on
// `changed`, so one notification is sure to wake it: the posts that follow
// while it wakes up (a worker posting a find's rows one after another) wake
// nobody again.
void Bump(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  ++queue.generation;
  const bool wake = queue.ownerWaiting;
  queue.ownerWaiting = false;
  lock.unlock();
  if (wake) queue.changed.notify_one();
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
  std::unique_lock lock(queue->mutex);
  queue->posted.push_back(stamped);
  Bump(*queue, lock);
  return true;
}

bool ThreadHasQueue(DWORD threadId) { return FindQueue(threadId) != nullptr; }

void EnsureCurrentThreadQueue() { CurrentQueue(); }

void SetWindowFilter(WindowFilter matches) { g_windowFilter.store(matches, std::memory_order_release); }

void SetMessageSource(MessageSource source) { g_messageSource.store(source, std::memory_order_release); }

void WakeThreadQueue(DWORD threadId) {
  if (auto queue = FindQueue(threadId)) {
    std::unique_lock lock(queue->mutex);
    Bump(*queue, lock);
  }
}

void EndCurrentThreadQueue() {
  if (!t_ownQueue.queue) return;
  QueueRegistry& registry = TheRegistry();
  {
    std::unique_lock lock(registry.mutex);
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
  std::unique_lock lock(queue.mutex);
  queue.quitPending = true;
  queue.quitCode = exitCode;
  quorix::kernel::Bump(queue, lock);
}
