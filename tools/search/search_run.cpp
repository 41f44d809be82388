// Driving the engine without a screen: a DialogSink that keeps the results and
// wakes the main thread when the find is complete.
#include "search_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "find/engine/search_cancelled.h"
#include "find/settings/find_options.h"

namespace quorix::search_tool {
namespace {

// What the engine has said so far; shared by the sink (engine threads) and the
// waiting main thread.
struct Collected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<FindResult>> results;
  bool complete = false;
  bool startFailed = false;
};

class CollectingSink final : public DialogSink {
 public:
  explicit CollectingSink(std::shared_ptr<Collected> collected) : collected_(std::move(collected)) {}

  bool Post(UINT message, WPARAM, LPARAM lParam) const override {
    std::unique_lock lock(collected_->mutex);
    if (message == WM_FIND_RESULT) {
      // The result is ours from here on, as it is the dialog's in the program.
      // The main thread waits only for the end, so a result wakes nobody.
      collected_->results.emplace_back(reinterpret_cast<FindResult*>(lParam));
      return true;
    }
    if (message == WM_FIND_COMPLETE) {
      collected_->complete = true;
    } else if (message == WM_FIND_START_FAILED) {
      collected_->startFailed = true;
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

}  // namespace

SearchStatus RunSearch(const SearchOptions& options, StringLoader loadString,
                       std::vector<std::unique_ptr<FindResult>>& results) {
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

  SearchStatus status = SearchStatus::Completed;
  {
    std::unique_lock lock(collected->mutex);
    if (!collected->changed.wait_for(lock, FindTimeLimit, [&] { return collected->complete || collected->startFailed; })) {
      status = SearchStatus::TimedOut;
    } else if (collected->startFailed) {
      status = SearchStatus::StartFailed;
    }
  }
  if (status == SearchStatus::TimedOut) engine.Stop();
  engine.Shutdown();
  std::lock_guard lock(collected->mutex);
  results = std::move(collected->results);
  return status;
}

}  // namespace quorix::search_tool
