// One find on a device with the find tool's real engine: the coordinator
// thread and its four workers, started as the find dialog starts them, with the
// scope, search type and match case of the options, and their results taken in
// the order the workers post them, as the results list would insert them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "find/engine/search_coordinator.h"
#include "find/engine/unread_report.h"
#include "find/records/find_result.h"
#include "search_options.h"

namespace quorix::search_tool {

enum class SearchStatus { Completed, StartFailed, TimedOut };

// Takes each result, on the thread that runs the find.
using ResultHandler = std::function<void(std::unique_ptr<FindResult>)>;
// Writes one result's output, its line end included, to the end of out. It runs
// where the result is posted (on a worker's thread), for one result at a time.
using RowWriter = std::function<void(const FindResult&, std::string& out)>;
// Takes a block of written output holding count results, on the thread that runs the find.
using RowsHandler = std::function<void(std::string_view rows, std::size_t count)>;

// Where the results of a find go. With writeRow, each is written as it is
// posted and destroyed there, by the worker that made it, while it is still
// in that worker's cache and without freeing into a busy worker's allocator
// from another thread; the output reaches onRows. Otherwise each result
// reaches onResult (for output that needs the find's own thread).
struct ResultOutput {
  RowWriter writeRow;
  RowsHandler onRows;
  ResultHandler onResult;
};

// Runs the find; the kind labels come from loadString. The find options of the
// process (search type, match case) are set from options first. The results
// come out in order while the find goes on, a batch at a time; what the
// workers could not read of the store goes to unread.
SearchStatus RunSearch(const SearchOptions& options, StringLoader loadString, const ResultOutput& output,
                       UnreadReport& unread);

}  // namespace quorix::search_tool
