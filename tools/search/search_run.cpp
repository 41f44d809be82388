// Driving the engine without a screen: a DialogSink that keeps the results and
// wakes the main thread for each batch of them and when the find is complete.
#include "search_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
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
  std::string rows;  // written by the sink, when the output writes rows
  std::size_t rowCount = 0;
  bool complete = false;
  bool startFailed = false;
  UnreadReport unread;
};

// Results are handed to the main thread in batches of this many (or blocks of
// written rows of about this size), so that it is woken once per batch, and
// each batch's memory is freed for the workers to reuse while the find goes on.
constexpr std::size_t ResultBatch = 1024;
constexpr std::size_t RowBlock = 64 * 1024;

bool BatchReady(const Collected& collected) {
  return collected.pending.size() >= ResultBatch || collected.rows.size() >= RowBlock;
}

class CollectingSink final : public DialogSink {
 public:
  CollectingSink(std::shared_ptr<Collected> collected, const RowWriter& writeRow)
      : collected_(std::move(collected)), writeRow_(writeRow) {}

  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const override {
    // The result is ours from here on, as it is the dialog's in the program;
    // when its row is written here, it is destroyed once the lock is released.
    std::unique_ptr<FindResult> result(message == WM_FIND_RESULT ? reinterpret_cast<FindResult*>(lParam) : nullptr);
    std::unique_lock lock(collected_->mutex);
    if (result) {
      const bool wasReady = BatchReady(*collected_);
      if (writeRow_) {
        writeRow_(*result, collected_->rows);
        ++collected_->rowCount;
      } else {
        collected_->pending.push_back(std::move(result));
      }
      if (wasReady || !BatchReady(*collected_)) return true;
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
  const RowWriter& writeRow_;
};

// A find over a large device takes seconds; this only guards against a hang.
constexpr auto FindTimeLimit = std::chrono::minutes(10);

// What the main thread took from the sink at one wake-up.
struct Taken {
  std::vector<std::unique_ptr<FindResult>> results;
  std::string rows;
  std::size_t rowCount = 0;

  void From(Collected& collected) {
    results.swap(collected.pending);
    rows.swap(collected.rows);
    rowCount = std::exchange(collected.rowCount, 0);
  }
  // Hands everything on, in order, and leaves the buffers empty for the next take.
  void HandOn(const ResultOutput& output) {
    for (std::unique_ptr<FindResult>& result : results) output.onResult(std::move(result));
    results.clear();
    if (rowCount > 0) output.onRows(rows, rowCount);
    rows.clear();
    rowCount = 0;
  }
};

}  // namespace

SearchStatus RunSearch(const SearchOptions& options, StringLoader loadString, const ResultOutput& output,
                       UnreadReport& unread) {
  FindOptions& findOptions = GlobalFindOptions();
  findOptions.searchType = options.searchType;
  findOptions.searchCase = options.matchCase ? 1 : 0;
  SetSearchCancelled(false);

  auto collected = std::make_shared<Collected>();
  SearchCoordinator engine;
  EngineSetup setup;
  setup.dialog = std::make_unique<CollectingSink>(collected, output.writeRow);
  setup.loadString = std::move(loadString);
  setup.beep = [](UINT) {};
  // The scope is set once, before the find: kinds outside it need no start-up work.
  setup.workers = ScopedWorkerTable(options.scope);
  if (!engine.Start(std::move(setup))) return SearchStatus::StartFailed;
  engine.SetScope(options.scope);
  const WideString text = Utf8ToWide(options.text);
  engine.Find(text.c_str());

  const auto deadline = std::chrono::steady_clock::now() + FindTimeLimit;
  Taken taken;
  SearchStatus status = SearchStatus::Completed;
  for (bool ended = false; !ended;) {
    {
      std::unique_lock lock(collected->mutex);
      const bool woken = collected->changed.wait_until(lock, deadline, [&] {
        return collected->complete || collected->startFailed || BatchReady(*collected);
      });
      taken.From(*collected);
      if (!woken) {
        status = SearchStatus::TimedOut;
      } else if (collected->startFailed) {
        status = SearchStatus::StartFailed;
      }
      ended = !woken || collected->complete || collected->startFailed;
    }
    taken.HandOn(output);
  }
  if (status == SearchStatus::TimedOut) engine.Stop();
  engine.Shutdown();
  {
    std::lock_guard lock(collected->mutex);
    taken.From(*collected);
    unread = collected->unread;
  }
  taken.HandOn(output);
  return status;
}

}  // namespace quorix::search_tool
