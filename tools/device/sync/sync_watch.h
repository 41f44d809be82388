// quorix-device sync --watch: syncs once, then stays running and syncs a
// source again within about a second of a change in its folders (inotify).
// A burst of changes (a sync tool writing many files) settles for a short
// while and makes one sync. A source path that is missing is looked for again
// every second and synced when it is back. SIGINT and SIGTERM end the watch
// cleanly: a sync in progress stops after the file in hand.
#pragma once

#include <ostream>
#include <vector>

#include "sync_sources.h"

namespace quorix::device_tool {

void WatchSources(const std::vector<SyncSource>& sources, std::ostream& out);

}  // namespace quorix::device_tool
