// The device's SQLite stores as files: where each lives, and what is wrong with
// one before SQLite is asked to open it. The platform creates a store it does
// not find, and takes an empty file for a new store, so a command that reads
// asks here first: a missing, empty, cut-short, foreign or unreadable store is
// then a clear message naming the file, never an empty answer or a fresh store
// written over the old one.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>


struct sqlite3;

namespace quorix::device_tool {

enum class Store { Registry, Objects };

// registry.db or objectstore.db in the device folder.
std::filesystem::path StoreFile(Store store);
const char* StoreTitle(Store store);  // "registry", "object store"

// What keeps the file from being a whole SQLite store, in words ("is empty
// (0 bytes)", "cannot be read: Permission denied"), or nothing when it looks
// sound. A missing file is a problem only when mustExist is set. Damage inside
// the file is found by SQLite's own checks (quorix-device check), not here.
std::optional<std::string> StoreFileProblem(const std::filesystem::path& file, bool mustExist);

// Throws a StoreError naming the store's file when StoreFileProblem finds one.
void RequireSoundStore(Store store, bool mustExist);

// A store file opened with SQLite itself, for what the platform does not
// offer (integrity checks, online backups); closed when it goes.
struct CloseSqlite {
  void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, CloseSqlite>;

// Opens file with sqlite3_open_v2's flags and a busy timeout that waits for
// other programs' writes. Throws a ToolError "opening FILE: cause".
SqliteConnection OpenSqliteFile(const std::filesystem::path& file, int flags);

}  // namespace quorix::device_tool
