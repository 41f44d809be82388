// The object store's tables in objectstore.db: databases (name, type, sort
// orders, record count) and records (one encoded property list each). Object ids
// come from one counter shared by databases and records, are never reused, and
// only grow, so a database's records in id order are its records in the order
// they were added. Methods run inside a transaction the caller opened on
// database().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "objectstore/sqlite_database.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

namespace quorix::objectstore {

// The most records a database holds; the record count is a 16-bit number.
constexpr std::int64_t kMaxRecords = 65535;

struct DatabaseRow {
  CEOID oid = 0;
  WideString name;
  DWORD type = 0;
  std::vector<SORTORDERSPEC> sortOrders;
  std::int64_t records = 0;
  std::int64_t bytes = 0;
  std::int64_t modified = 0;  // FILETIME as one 64-bit number
};

struct RecordRow {
  CEOID oid = 0;
  std::vector<BYTE> encoded;
};

// One record of a batch: its id and its stored bytes, valid while the batch
// is unchanged.
struct RecordView {
  CEOID oid = 0;
  std::span<const BYTE> encoded;
};

// Records read together, in id order, their bytes in one buffer: a scan reads
// a batch after batch, and the buffers are reused, so a record read costs no
// allocation of its own.
class RecordBatch {
 public:
  void clear() {
    oids_.clear();
    ends_.clear();
    bytes_.clear();
  }
  void Add(CEOID oid, std::span<const BYTE> encoded) {
    bytes_.insert(bytes_.end(), encoded.begin(), encoded.end());
    oids_.push_back(oid);
    ends_.push_back(bytes_.size());
  }
  // Room for records of bytes in all, so that adding them up to it moves nothing.
  void reserve(std::size_t records, std::size_t bytes) {
    oids_.reserve(records);
    ends_.reserve(records);
    bytes_.reserve(bytes);
  }
  // Whether records of bytes more can be added without moving the bytes held.
  bool HasRoomFor(std::size_t bytes) const { return bytes_.capacity() - bytes_.size() >= bytes; }
  // The bytes of the records held, all together.
  std::size_t Bytes() const { return bytes_.size(); }
  bool empty() const { return oids_.empty(); }
  std::size_t size() const { return oids_.size(); }
  CEOID front() const { return oids_.front(); }
  CEOID back() const { return oids_.back(); }
  // Whether the record at index i is the first whose id is at least oid
  // (i < size()).
  bool IsFirstAtLeast(std::size_t i, std::int64_t oid) const {
    return static_cast<std::int64_t>(oids_[i]) >= oid && (i == 0 || static_cast<std::int64_t>(oids_[i - 1]) < oid);
  }
  // The index of the first record whose id is at least oid, searched from hint
  // on when the records before hint are below oid; size() when there is none.
  std::size_t FirstAtLeast(std::int64_t oid, std::size_t hint) const;
  RecordView operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {oids_[i], std::span<const BYTE>(bytes_.data() + begin, ends_[i] - begin)};
  }

 private:
  std::vector<CEOID> oids_;
  std::vector<std::size_t> ends_;
  std::vector<BYTE> bytes_;
};

// Makes objectstore.db where it is missing or empty; keeps a store that is
// there. Throws when the file is something else (damaged, foreign).
void CreateObjectStoreFile(const std::filesystem::path& file);

// The tables of a store that exists: neither role ever makes one.
class StoreTables {
 public:
  // A reader never writes the file; the writer's connection is the one that
  // writes.
  enum class Role { Writer, Reader };
  StoreTables(const std::filesystem::path& file, Role role);

  sqlite::Database& database() { return db_; }

  // A new object id; nullopt once the 32-bit range is used up.
  std::optional<CEOID> NextObjectId();

  std::optional<DatabaseRow> FindDatabase(CEOID oid);
  std::optional<DatabaseRow> FindDatabaseByName(WideStringView name);
  std::vector<DatabaseRow> AllDatabases();
  void InsertDatabase(const DatabaseRow& row);
  void DeleteDatabase(CEOID oid);

  // The database a record belongs to, or nullopt.
  std::optional<CEOID> ParentOf(CEOID record);
  std::optional<RecordRow> FindRecord(CEOID database, CEOID record);
  // Up to count records of a database with ids from first to last, in id
  // order, into batch (emptied first). The table is read along its own key,
  // one look-up for the first record, rather than through the index, which
  // would cost one more look-up per record.
  void RecordsBetween(CEOID database, std::int64_t first, CEOID last, std::int64_t count, RecordBatch& batch);
  // The ids of a database's first and last records in store order, or nullopt
  // when it has none.
  std::optional<std::pair<CEOID, CEOID>> RecordIdRange(CEOID database);
  // The ids of all records of a database, in store order.
  std::vector<CEOID> RecordIds(CEOID database);
  // Adds or replaces a record and keeps the database's count, size and time.
  void PutRecord(CEOID database, CEOID record, const std::vector<BYTE>& encoded, std::int64_t oldSize, bool added);
  void DeleteRecord(CEOID database, CEOID record, std::int64_t size);

 private:
  void Touch(CEOID database, std::int64_t recordDelta, std::int64_t byteDelta);
  sqlite::Database db_;
};

}  // namespace quorix::objectstore
