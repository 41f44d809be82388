// One find on a device with the find tool's real engine: the coordinator
// thread and its four workers, started as the find dialog starts them, with the
// scope, search type and match case of the options, and their results taken in
// the order the workers post them, as the results list would insert them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "find/engine/search_coordinator.h"
#include "find/engine/unread_report.h"
#include "find/records/find_result.h"
#include "search_options.h"

namespace quorix::search_tool {

enum class SearchStatus { Completed, StartFailed, TimedOut };

// Takes each result, on the thread that runs the find.
using ResultHandler = std::function<void(std::unique_ptr<FindResult>)>;

// Runs the find; the kind labels come from loadString. The find options of the
// process (search type, match case) are set from options first. The results
// reach onResult in order while the find goes on, a batch at a time; what the
// workers could not read of the store goes to unread.
SearchStatus RunSearch(const SearchOptions& options, StringLoader loadString, const ResultHandler& onResult,
                       UnreadReport& unread);

}  // namespace quorix::search_tool
