// The request loop shared by the search workers.
#include "find/engine/worker_loop.h"

#include "find/engine/dialog_sink.h"
#include "find/engine/engine_messages.h"
#include "find/engine/result_outlet.h"
#include "find/engine/search_cancelled.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "platform/kernel.h"
#include "platform/object_store.h"

namespace {

// The worker's own copy of a request's text, case-folded unless match case is
// on. The request itself belongs to the coordinator.
WideString SearchTextOf(LPARAM lParam) {
  WideString text(WideView(reinterpret_cast<LPCWSTR>(lParam)));
  if (GlobalFindOptions().searchCase == 0) CaseFold(text);
  return text;
}

void Reply(const WorkerContext& context, UINT message) {
  PostThreadMessageW(context.coordinatorThreadId, message, static_cast<WPARAM>(context.index), 0);
}

// Posts the final level's hits as one group: the outlet holds the display mutex
// while it posts, which keeps the hits of two workers from interleaving in the
// list, and queues what the poster builds until it holds it.
void PostFinalLevel(WorkerContext& context, const SearchLevel& level, HANDLE store, CEOID storeId) {
  if (!context.postHits || !context.dialog) return;
  ResultOutlet outlet(*context.dialog, context.displayMutex);
  context.postHits(level, context, outlet, store, storeId);
  outlet.Finish();
}

void ServeFind(WorkerContext& context, MatcherOps& ops, HANDLE store, CEOID storeId, const WideString& text) {
  LevelCache& cache = context.slot->cache;
  UpdateLevels(cache, ops, text, true);
  if (!IsSearchCancelled() && !cache.empty()) {
    context.searchText = text;
    // The levels go after the find; what they keep of their records for the
    // re-tests of later keystrokes (megabytes) goes now, before the rows come.
    for (SearchLevel& level : cache) level.digests.reset();
    if (!cache.back().hits.empty()) PostFinalLevel(context, cache.back(), store, storeId);
    // The rows are made: the records the scan and the posts kept for them go.
    quorix::ForgetKeptRecords();
    // Sent before the reply, so the dialog has it before the find's end.
    const MatcherOps::Unread unread = ops.Unreadable();
    if ((unread.items != 0 || unread.openError != 0) && context.dialog && !IsSearchCancelled())
      context.dialog->Post(WM_FIND_UNREAD, unread.items, static_cast<LPARAM>(unread.openError));
  }
  DropLevels(cache, ops, 0);
  context.searchText.clear();
}

// The options a cache's levels were found with. A worker left out of the last find
// keeps its levels; when the options change before it searches again, levels found
// by another search type or case rule would be narrowed as if they were current.
class CacheOptions {
 public:
  void DropStaleLevels(LevelCache& cache) {
    const FindOptions& options = GlobalFindOptions();
    if (options.searchType != searchType_ || options.searchCase != searchCase_) cache.clear();
    searchType_ = options.searchType;
    searchCase_ = options.searchCase;
  }

 private:
  DWORD searchType_ = 0;
  DWORD searchCase_ = 0;
};

}  // namespace

WorkerRequestView::WorkerRequestView(HANDLE store) {
  if (store) snapshot_.emplace();
}

void ServeWorkerRequests(WorkerContext& context, MatcherOps& ops, HANDLE store, CEOID storeId) {
  MSG msg{};
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // creates the thread's queue
  SetEvent(context.slot->control.ready.Get());

  CacheOptions cacheOptions;
  while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
    if (msg.message == WM_WORKER_PREPARE || msg.message == WM_WORKER_FIND) cacheOptions.DropStaleLevels(context.slot->cache);
    switch (msg.message) {
      case WM_WORKER_PREPARE: {
        {
          WorkerRequestView view(store);
          UpdateLevels(context.slot->cache, ops, SearchTextOf(msg.lParam), false);
        }
        Reply(context, WM_WORKER_PREPARED);
        break;
      }
      case WM_WORKER_FIND: {
        {
          WorkerRequestView view(store);
          ServeFind(context, ops, store, storeId, SearchTextOf(msg.lParam));
        }
        Reply(context, WM_WORKER_FOUND);
        break;
      }
      case WM_WORKER_RESET:
        DropLevels(context.slot->cache, ops, 0);
        break;
      default:
        break;
    }
  }
}
