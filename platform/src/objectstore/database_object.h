// The state behind the object store calls: one Store per device (its tables,
// its lock and what this process knows about them) and one DatabaseObject per
// open database handle, registered in the kernel's handle table.
//
// Reading is the hot path: the find tool reads every record of a database on a
// full scan, and on every keystroke seeks each cached hit by its id and reads
// it again. A handle therefore keeps a window of the records at and after its
// position, fetched with one statement and grown while reading goes on in
// order. A write by this process drops every window. A seek asks SQLite
// whether another process has committed since the window was read and keeps
// the window only if not and if it holds the record the seek lands on. A seek
// by id, which the find tool follows with a read of that record, reads the new
// window in the seek's own transaction, so that the read costs none. A reader
// that reaches the end of its window asks SQLite whether another process has
// committed since, so records added meanwhile are found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel/handle_table.h"
#include "objectstore/store_tables.h"

namespace quorix::objectstore {

// The ids of a database's records in store order, kept for seeks: a seek by id
// or by position is then a search in memory. Valid while no write has been
// made since, by this process (writes) or another (SQLite's data version).
struct RecordIdList {
  std::uint64_t writes = 0;
  std::int64_t dataVersion = -1;
  std::vector<CEOID> ids;
};

// The object store of one device, shared by all handles opened on it.
struct Store {
  explicit Store(const std::filesystem::path& file) : tables(file) {}

  // The record ids of a database, fetched again when they may have changed.
  // Caller holds mutex and has a read transaction open, in which dataVersion
  // was taken.
  const std::vector<CEOID>& RecordIds(CEOID database, std::int64_t dataVersion);

  std::mutex mutex;
  StoreTables tables;
  std::uint64_t writes = 0;  // writes made through this process, under mutex
  std::unordered_map<CEOID, RecordIdList> recordIds;
};

// The store of the device in use now; a test switching devices gets the new
// device's store, while handles opened before keep theirs.
std::shared_ptr<Store> CurrentStore();

// An open database: its store, its position and its read window. Every
// member is used with the store's mutex held.
class DatabaseObject : public kernel::KernelObject {
 public:
  DatabaseObject(std::shared_ptr<Store> store, CEOID database, bool autoIncrement)
      : store_(std::move(store)), database_(database), autoIncrement_(autoIncrement) {}

  Store& store() { return *store_; }
  CEOID database() const { return database_; }
  bool autoIncrement() const { return autoIncrement_; }

  // The record at the position, or null at the end.
  const RecordRow* Current();
  // The position: the current record is the first whose id is at least this.
  std::int64_t position() const { return cursor_; }
  // Positions on a record after a seek, inside the seek's read transaction, in
  // which dataVersion was taken: a window read at that version that holds the
  // record is kept; otherwise it is dropped, and with readAhead a new one is
  // read from the record at once.
  void SeekTo(CEOID record, std::int64_t dataVersion, bool readAhead);
  // Positions after a record (after a read with auto-increment).
  void MovePast(CEOID record) { cursor_ = static_cast<std::int64_t>(record) + 1; }

 private:
  // A jump starts with a small window, since lookups by id read one record;
  // reading on in order doubles it up to the largest.
  static constexpr std::int64_t kFirstWindow = 8;
  static constexpr std::int64_t kLargestWindow = 1024;

  bool WindowCovers(std::int64_t at) const;
  const RecordRow* InWindow() const;
  // Reads the window again from the position, in a transaction of its own.
  void Refill();
  // Reads the window from the position inside an open read transaction.
  void FetchWindow(std::int64_t dataVersion);

  std::shared_ptr<Store> store_;
  CEOID database_;
  bool autoIncrement_;
  std::int64_t cursor_ = 0;  // the position: the first record whose id is at least this
  std::vector<RecordRow> window_;
  std::int64_t windowFirst_ = 0;
  bool windowToEnd_ = false;
  std::int64_t windowSize_ = kFirstWindow;
  std::uint64_t windowWrites_ = std::numeric_limits<std::uint64_t>::max();
  std::int64_t windowDataVersion_ = -1;
};

}  // namespace quorix::objectstore
