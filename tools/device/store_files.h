// The device's SQLite stores as the device tool meets them: a command that
// uses a store first asks the platform what is wrong with it, so that a
// missing, empty, cut-short, foreign or unreadable store stops the command
// with a message naming the file (exit status 2), never an empty answer; and
// the stores opened with SQLite itself for what the platform does not offer
// (integrity checks, online backups).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/device_stores.h"

struct sqlite3;

namespace quorix::device_tool {

const char* StoreTitle(DeviceStore store);  // "registry", "object store"

// What keeps the store from opening, said of its file as the platform says it
// ("is cut short: 100 of the 98304 bytes its header gives"), with the way to
// make a device when the file is not there; empty when the store opens.
std::string StoreProblem(DeviceStore store);

// Throws a StoreError "the object store FILE CAUSE" when StoreProblem finds one.
void RequireSoundStore(DeviceStore store);

// A store file opened with SQLite itself; closed when it goes.
struct CloseSqlite {
  void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, CloseSqlite>;

// Opens file with sqlite3_open_v2's flags and a busy timeout that waits for
// other programs' writes. Throws a ToolError "opening FILE: cause".
SqliteConnection OpenSqliteFile(const std::filesystem::path& file, int flags);

}  // namespace quorix::device_tool
