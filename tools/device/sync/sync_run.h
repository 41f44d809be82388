// One sync: brings the device in line with its sources. New and changed files
// are imported (calendars and address books) or written as note files (text
// and Markdown), one transaction per file; the items of files that are gone,
// or that a file no longer gives, are removed; a file whose size and time did
// not change is not read. Every step is recorded as it is done, so a sync that
// is stopped or killed part-way is completed by the next one.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "sync_sources.h"

namespace quorix::device_tool {

struct SyncTotals {
  int filesNew = 0, filesChanged = 0, filesRemoved = 0, filesUnchanged = 0, filesSkipped = 0, filesFailed = 0;
  int itemsAdded = 0, itemsUpdated = 0, itemsRemoved = 0;
  bool stopped = false;
};

// Syncs the given sources (the caller holds the sync lock) and prints the
// import report (when files were read) and the summary line to out. `stop` is
// asked before each file; when it says yes the sync ends there.
SyncTotals SyncSources(const std::vector<SyncSource>& sources, std::ostream& out, const std::function<bool()>& stop);

// Removes what the named source brought to the device and forgets its state.
SyncTotals ForgetSourceItems(const std::string& name, std::ostream& out);

}  // namespace quorix::device_tool
