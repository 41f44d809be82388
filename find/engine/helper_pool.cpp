// The scans' helper threads, kept for the life of the process (see helper_pool.h).
//
// The threads are never joined: they wait for work until the process ends, and
// a scan never leaves work for them behind (RunBesideHelpers waits for what
// they began and withdraws the rest), so at exit they hold nothing.
#include "find/engine/helper_pool.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/kernel.h"

namespace {

constexpr unsigned MostHelpers = 3;

// One call's jobs: a thread begins one only while the call is open.
struct Posting {
  std::mutex lock;
  std::condition_variable ended;
  unsigned active = 0;  // under lock
  bool closed = false;  // under lock
  const std::function<void()>* job = nullptr;
};

class HelperPool {
 public:
  void Post(const std::shared_ptr<Posting>& posting, unsigned copies) {
    std::lock_guard guard(lock_);
    Grow(copies);
    for (unsigned i = 0; i < copies; ++i) waiting_.push_back(posting);
    ready_.notify_all();
  }

  void Reserve(unsigned count) {
    std::lock_guard guard(lock_);
    reserved_ += count;
    Grow(reserved_);
  }

 private:
  void Serve() {
    for (;;) {
      std::shared_ptr<Posting> posting;
      {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return !waiting_.empty(); });
        posting = std::move(waiting_.front());
        waiting_.pop_front();
      }
      {
        std::lock_guard guard(posting->lock);
        if (posting->closed) continue;
        ++posting->active;
      }
      (*posting->job)();
      std::lock_guard guard(posting->lock);
      if (--posting->active == 0) posting->ended.notify_all();
    }
  }

  // Caller holds lock_.
  void Grow(unsigned wanted) {
    while (threads_ < std::min(wanted, MostHelpers)) {
      try {
        std::thread(&HelperPool::Serve, this).detach();
      } catch (const std::system_error&) {
        return;  // the threads there are, or the caller alone, do the work
      }
      ++threads_;
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Posting>> waiting_;  // under lock_
  unsigned threads_ = 0;                          // under lock_
  unsigned reserved_ = 0;                         // under lock_
};

// The pool of the calling thread's priority: a thread starts with the priority
// of the thread that made it, and helpers run at their caller's, so callers of
// each priority have threads of their own (the search workers all share one).
// Never destroyed: their threads may still wait on them while the process ends.
HelperPool& Pool() {
  static std::mutex lock;
  static auto* const pools = new std::map<int, std::unique_ptr<HelperPool>>;
  const int priority = GetThreadPriority(GetCurrentThread());
  std::lock_guard guard(lock);
  std::unique_ptr<HelperPool>& pool = (*pools)[priority];
  if (!pool) pool = std::make_unique<HelperPool>();
  return *pool;
}

}  // namespace

void ReserveHelpers(unsigned count) { Pool().Reserve(count); }

void RunBesideHelpers(unsigned helpers, const std::function<void()>& job, const std::function<void()>& own) {
  if (helpers == 0) return own();
  auto posting = std::make_shared<Posting>();
  posting->job = &job;
  Pool().Post(posting, helpers);
  own();
  std::unique_lock guard(posting->lock);
  posting->closed = true;
  posting->ended.wait(guard, [&] { return posting->active == 0; });
}
