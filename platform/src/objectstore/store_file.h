// What is wrong with a store's file, in words said of the file ("does not
// exist", "is not a SQLite database", "is cut short: 100 of the 98304 bytes
// its header gives"): what a connection looks at before SQLite opens the file,
// and what the file's header tells once SQLite has refused it. SQLite alone
// would say "unable to open database file" or "database disk image is
// malformed", and would take an empty file for an empty database.
//
// Neither check opens a descriptor of its own. The locks SQLite takes are
// POSIX record locks, which belong to the process and the file: closing any
// descriptor of the file would drop every lock that this process's
// connections hold on it, and another process could then take the store
// from under them (a write lost, a log folded back while it is still read).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "objectstore/sqlite_database.h"

namespace quorix::sqlite {

// Throws a StoreFileError when the file cannot be a store of any kind:
// missing, not a regular file, not readable, or empty. A missing or empty
// file is taken for a new store in Create mode, and then the result is true.
bool CheckFileBeforeOpen(const std::filesystem::path& file, OpenMode mode);

// What the header of the file that db has open says is wrong with it: not a
// SQLite database, shorter than a header, or shorter than the size the header
// gives while no log could hold the rest. Nothing when the header explains
// nothing. Read through the descriptor SQLite holds for db, so that nothing
// is closed that could drop a lock.
std::optional<std::string> HeaderProblem(sqlite3* db, const std::filesystem::path& file);

// True when the file's write-ahead log is there and not empty.
bool HasLogContent(const std::filesystem::path& file);

}  // namespace quorix::sqlite
