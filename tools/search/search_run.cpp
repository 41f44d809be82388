// Driving the engine without a screen: a DialogSink that keeps the results and
// wakes the main thread for each batch of them and when the find is complete.
#include "search_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "find/engine/search_cancelled.h"
#include "find/settings/find_options.h"

namespace quorix::search_tool {
namespace {

// What the engine has said and the main thread has not taken yet; shared by the
// sink (engine threads) and the main thread.
struct Collected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<FindResult>> pending;
  bool complete = false;
  bool startFailed = false;
  UnreadReport unread;
};

// Results are handed to the main thread in batches of this many, so that it is
// woken once per batch, and each batch's memory is freed for the workers to
// reuse while the find goes on.
constexpr std::size_t ResultBatch = 1024;

class CollectingSink final : public DialogSink {
 public:
  explicit CollectingSink(std::shared_ptr<Collected> collected) : collected_(std::move(collected)) {}

  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const override {
    std::unique_lock lock(collected_->mutex);
    if (message == WM_FIND_RESULT) {
      // The result is ours from here on, as it is the dialog's in the program.
      collected_->pending.emplace_back(reinterpret_cast<FindResult*>(lParam));
      if (collected_->pending.size() != ResultBatch) return true;
    } else if (message == WM_FIND_COMPLETE) {
      collected_->complete = true;
    } else if (message == WM_FIND_START_FAILED) {
      collected_->startFailed = true;
    } else if (message == WM_FIND_UNREAD) {
      collected_->unread.Add(wParam, lParam);
      return true;
    }
    lock.unlock();
    collected_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<Collected> collected_;
};

// A find over a large device takes seconds; this only guards against a hang.
constexpr auto FindTimeLimit = std::chrono::minutes(10);

// Hands every result taken so far to onResult, in order.
void HandOn(std::vector<std::unique_ptr<FindResult>>& batch, const ResultHandler& onResult) {
  for (std::unique_ptr<FindResult>& result : batch) onResult(std::move(result));
  batch.clear();
}

}  // namespace

SearchStatus RunSearch(const SearchOptions& options, StringLoader loadString, const ResultHandler& onResult,
                       UnreadReport& unread) {
  FindOptions& findOptions = GlobalFindOptions();
  findOptions.searchType = options.searchType;
  findOptions.searchCase = options.matchCase ? 1 : 0;
  SetSearchCancelled(false);

  auto collected = std::make_shared<Collected>();
  SearchCoordinator engine;
  EngineSetup setup;
  setup.dialog = std::make_unique<CollectingSink>(collected);
  setup.loadString = std::move(loadString);
  setup.beep = [](UINT) {};
  if (!engine.Start(std::move(setup))) return SearchStatus::StartFailed;
  engine.SetScope(options.scope);
  const WideString text = Utf8ToWide(options.text);
  engine.Find(text.c_str());

  const auto deadline = std::chrono::steady_clock::now() + FindTimeLimit;
  std::vector<std::unique_ptr<FindResult>> batch;
  SearchStatus status = SearchStatus::Completed;
  for (bool ended = false; !ended;) {
    {
      std::unique_lock lock(collected->mutex);
      const bool woken = collected->changed.wait_until(lock, deadline, [&] {
        return collected->complete || collected->startFailed || collected->pending.size() >= ResultBatch;
      });
      batch.swap(collected->pending);
      if (!woken) {
        status = SearchStatus::TimedOut;
      } else if (collected->startFailed) {
        status = SearchStatus::StartFailed;
      }
      ended = !woken || collected->complete || collected->startFailed;
    }
    HandOn(batch, onResult);
  }
  if (status == SearchStatus::TimedOut) engine.Stop();
  engine.Shutdown();
  std::lock_guard lock(collected->mutex);
  HandOn(collected->pending, onResult);
  unread = collected->unread;
  return status;
}

}  // namespace quorix::search_tool
