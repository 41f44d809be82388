// The state behind the object store calls: one Store per device, the SQLite
// connections that read it, and one DatabaseObject per open database handle,
// registered in the kernel's handle table.
//
// Writes go through the store's own connection, one at a time under its lock,
// so that a batch gathers every write of the process. Reads go through a
// connection of the calling thread, so that threads reading at once (the
// search workers) never wait for each other; while a batch is open they go
// through the store's connection too, which alone sees the batch's writes.
//
// Reading is the hot path: the find tool reads every record of a database on a
// full scan, and on every keystroke seeks each cached hit by its id and reads
// it again. A handle therefore keeps a window of the records at and after its
// position, fetched with one statement and grown while reading goes on in
// order. A write by this process drops every window. A seek asks SQLite
// whether another process has committed since the window was read and keeps
// the window only if not and if it holds the record the seek lands on. A seek
// by id reads the new window in the seek's own transaction, so that the read
// that follows costs none. A reader that reaches the end of its window asks
// SQLite whether another process has committed since, so records added
// meanwhile are found.
//
// Inside a snapshot (quorix::ObjectStoreSnapshot) a thread's connection keeps
// one read transaction open: no call pays a transaction or a change check of
// its own, and the record ids and database information it looked up stay
// valid until the snapshot ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/handle_table.h"
#include "objectstore/store_tables.h"

namespace quorix::objectstore {

// One SQLite connection to a store with what it has looked up, valid while no
// write has been made since, by this process (the store's write count) or
// another (SQLite's data version).
class Connection {
 public:
  Connection(const std::filesystem::path& file, StoreTables::Role role);

  StoreTables& tables() { return tables_; }
  // Tells windows read through different connections apart: data versions of
  // two connections are not comparable.
  std::uint64_t serial() const { return serial_; }

  // The ids of a database's records in store order, for seeks: a seek by id or
  // by position is then a search in memory. Caller has a read transaction open,
  // in which dataVersion was taken.
  const std::vector<CEOID>& RecordIds(CEOID database, std::int64_t dataVersion, std::uint64_t writes);
  // The ids of a database's first and last records, under the same rule: a
  // scan needs no more, and a database's ids take a while to read.
  const std::optional<std::pair<CEOID, CEOID>>& IdRange(CEOID database, std::int64_t dataVersion,
                                                         std::uint64_t writes);
  // What RecordIds would answer without reading, or null.
  const std::vector<CEOID>* KnownRecordIds(CEOID database, std::int64_t dataVersion, std::uint64_t writes) const;
  // The ids a reading pass saw from a database's first record to its last,
  // all under one stamp: what RecordIds would read, so it need not.
  void OfferRecordIds(CEOID database, std::vector<CEOID> ids, std::int64_t dataVersion, std::uint64_t writes);
  // A database's information as CeOidGetInfo gives it (name, record count,
  // ...), or nothing when there is no such database, under the same rule: the
  // find asks for a record count before every row it builds.
  const std::optional<CEOIDINFO>& DatabaseInfo(CEOID database, std::int64_t dataVersion, std::uint64_t writes);
  // The database of a name, spelt as the caller gave it, under the same rule:
  // the find opens the appointments by name for every appointment row it
  // builds, and looking a name up in the store folds it and runs a statement.
  const std::optional<DatabaseRow>& DatabaseByName(WideStringView name, std::int64_t dataVersion,
                                                   std::uint64_t writes);

  // Records read by seeks by id, under the same rule. A search seeks the hits
  // of one level by id in store order at every keystroke that narrows it, and
  // once more when the find posts them: each such pass reads a part of the
  // records the pass before read. So the records of the current pass and of
  // the one before are kept (a seek to a lower id than the last begins a new
  // pass), each pass up to kKeptPassBytes, for the database sought last; a
  // kept record costs no statement and no page read.
  //   Kept: the record's stored bytes, valid until the next Kept or Keep, or
  //   nothing.
  //   Keep: records a record just read by such a seek; false when the pass
  //   has no room left for it. The last record refused so is still kept, on
  //   its own until the next one: another handle of the thread seeking the
  //   record right after (an appointment's row reads its first occurrence so)
  //   then finds it too.
  std::optional<std::span<const BYTE>> Kept(CEOID database, CEOID record, std::int64_t dataVersion,
                                            std::uint64_t writes);
  bool Keep(CEOID database, RecordView record, std::int64_t dataVersion, std::uint64_t writes);
  // Moves on whenever bytes that Kept answered may have moved or gone: a
  // handle may read a kept record in place for as long as it stays the same.
  std::uint64_t keptGeneration() const { return keptGeneration_; }
  // Lets every kept record go, and the memory their passes hold.
  void ForgetKept();

 private:
  struct Stamp {
    std::uint64_t writes = 0;
    std::int64_t dataVersion = -1;
    bool operator==(const Stamp&) const = default;
  };
  static constexpr std::size_t kKeptPassBytes = 3u << 20;
  // The records of one pass, their bytes one after another in one block found
  // through the index by id: a scan whose every record is a hit keeps
  // thousands of records, and a block of their own each would cost an
  // allocation per record. The batch is in the order the records were kept,
  // which need not be id order, so it is only ever read through the index.
  struct KeptPass {
    RecordBatch records;
    std::unordered_map<CEOID, std::size_t> index;

    std::span<const BYTE> Add(RecordView record);
    void clear();
  };
  struct KeptPasses {
    Stamp stamp;
    CEOID lastSought = 0;
    KeptPass current, previous;
  };
  KeptPasses& KeptFor(CEOID database, Stamp now);
  // Adds a record to the current pass, moving the generation on when the
  // pass's block has to move to hold it.
  std::span<const BYTE> KeepInCurrent(KeptPasses& passes, RecordView record);
  std::unordered_map<CEOID, KeptPasses> kept_;
  // The last record the passes had no room for.
  struct Refused {
    Stamp stamp;
    CEOID database = 0;
    CEOID record = 0;
    std::vector<BYTE> bytes;
  };
  Refused refused_;
  std::uint64_t keptGeneration_ = 0;
  // A value looked up, with the stamp it was looked up under.
  template <class Value>
  struct Cached {
    Stamp stamp;
    Value value;
  };
  // The value of entry under stamp now, looked up again with fetch when stale.
  template <class Value, class Fetch>
  static const Value& Refresh(Cached<Value>& entry, Stamp now, Fetch&& fetch) {
    if (entry.stamp != now) {
      entry.value = fetch();
      entry.stamp = now;
    }
    return entry.value;
  }

  StoreTables tables_;
  std::uint64_t serial_;
  std::unordered_map<CEOID, Cached<std::vector<CEOID>>> recordIds_;
  std::unordered_map<CEOID, Cached<std::optional<std::pair<CEOID, CEOID>>>> idRanges_;
  std::unordered_map<CEOID, Cached<std::optional<CEOIDINFO>>> databases_;
  // A program opens a handful of names; the oldest goes when there are more.
  static constexpr std::size_t kKeptNames = 8;
  std::vector<std::pair<WideString, Cached<std::optional<DatabaseRow>>>> databasesByName_;
};

// The object store of one device, shared by all handles opened on it.
struct Store {
  explicit Store(const std::filesystem::path& file);

  // The connection that reads for the calling thread, opened at its first use.
  // Null while a batch is open: the caller then takes the store's mutex and
  // reads through writer.
  Connection* ReaderOfThisThread();
  // The same without opening one or looking at the batch: null when the
  // thread has no connection to this store.
  Connection* OpenReaderOfThisThread();

  // The connection of every write, and of every read while a batch is open,
  // opened at its first use: a process that only reads never opens one.
  // Called with mutex held.
  Connection& Writer();

  const std::filesystem::path file;
  const std::uint64_t serial;
  std::mutex mutex;  // guards writer
  std::atomic<std::uint64_t> writes{0};  // writes made through this process
  std::atomic<bool> batchOpen{false};

 private:
  std::unique_ptr<Connection> writer;
};

// The store of the device in use now; a test switching devices gets the new
// device's store, while handles opened before keep theirs. The reference is
// this thread's, good until its next call.
const std::shared_ptr<Store>& CurrentStore();
// The same, asked of the process-wide record of the current store.
std::shared_ptr<Store> SharedCurrentStore();

// Runs body(Connection&) on the connection that reads for this thread.
template <class Body>
auto WithReader(Store& store, Body&& body) {
  if (Connection* reader = store.ReaderOfThisThread()) return body(*reader);
  std::lock_guard lock(store.mutex);
  return body(store.Writer());
}

// An open database: its store, its position and its read window, used under
// its own mutex.
class DatabaseObject : public kernel::KernelObject {
 public:
  DatabaseObject(std::shared_ptr<Store> store, CEOID database, bool autoIncrement)
      : store_(std::move(store)), database_(database), autoIncrement_(autoIncrement) {}

  Store& store() { return *store_; }
  std::mutex& mutex() { return mutex_; }
  CEOID database() const { return database_; }
  bool autoIncrement() const { return autoIncrement_; }

  // The record at the position, or nothing at the end; valid until the next
  // call on this object.
  std::optional<RecordView> Current(Connection& connection) {
    // A scan reads record after record from a window that is still current:
    // that read is answered here, without a call.
    if (!inPlace_ && windowNext_ < window_.size() && cursor_ >= windowFirst_ &&
        window_.IsFirstAtLeast(windowNext_, cursor_) && WindowFrom(connection)) {
      return window_[windowNext_++];
    }
    return CurrentFromStore(connection);
  }
  // The position: the current record is the first whose id is at least this.
  std::int64_t position() const { return cursor_; }
  // Positions on a record after a seek, inside the seek's read transaction, in
  // which dataVersion was taken: a window read at that version that holds the
  // record is kept; otherwise, with readAhead, a new one is read from the
  // record at once (else the next read fetches it). previous is the record
  // before it in store order (0 for the first): a seek to the record right
  // after the window goes on in order, as a re-test of every record of a
  // database does, and grows the window; any other seek reads a small one.
  void SeekTo(Connection& connection, CEOID record, CEOID previous, std::int64_t dataVersion, bool readAhead);
  // Keeps a record of the window, if it is there, for the seeks by id after it.
  // False when the connection had no room left for it.
  bool KeepFromWindow(Connection& connection, CEOID record);
  // Moves the position after a read with auto-increment.
  void MovePast(CEOID record) {
    cursor_ = static_cast<std::int64_t>(record) + 1;
    inPlace_.reset();
  }
  // Where in store order the next seek by id probably lands: right after the
  // last one, as when every hit of a level is sought in turn.
  std::int64_t nextIdPosition() const { return nextIdPosition_; }
  void SoughtIdAt(std::int64_t position) {
    idStride_ = position - (nextIdPosition_ - 1);
    nextIdPosition_ = position + 1;
  }

 private:
  // A jump reads the one record it lands on, since lookups by id of scattered
  // records (the hits of a narrowing search) read one record each; reading or
  // seeking on in order doubles the window up to the largest. Seeks by id that
  // go on through the store a few records apart (the hits of a find posted in
  // turn, one record in eight, say) read the records up to the next several of
  // them in one statement: reading a few records too many costs less than a
  // statement per record.
  static constexpr std::int64_t kFirstWindow = 1;
  static constexpr std::int64_t kLargestWindow = 1024;
  static constexpr std::int64_t kDenseStride = 16;   // the furthest apart such seeks are
  static constexpr std::int64_t kStridesAhead = 32;  // how many of them a window reads ahead
  // The window of a jump, after the distance from the seek by id before.
  std::int64_t JumpWindow() const;

  // Current when the record at the position is not the window's next one.
  std::optional<RecordView> CurrentFromStore(Connection& connection);
  // The window (and a record kept in place) was read on this connection, and
  // this process has written nothing since.
  bool WindowFrom(const Connection& connection) const {
    return windowConnection_ == connection.serial() && windowWrites_ == store_->writes.load(std::memory_order_acquire);
  }
  bool WindowCurrent(const Connection& connection, std::int64_t dataVersion) const;
  // The window's record at or after position hint that is record, kept for
  // the seeks by id after it; true when it is not there or was kept.
  bool KeepWindowRecord(Connection& connection, CEOID record, std::size_t hint);
  // The record a seek found kept, read where the connection keeps it, while
  // nothing has moved it and the position is still on it.
  std::optional<RecordView> KeptInPlace(const Connection& connection);
  bool WindowCovers(std::int64_t at) const;
  std::optional<RecordView> InWindow();
  // Reads the window again from the position, in a transaction of its own.
  void Refill(Connection& connection);
  // Reads the window from the position inside an open read transaction.
  void FetchWindow(Connection& connection, std::int64_t dataVersion);
  // Marks the window's records as read at dataVersion and the write count
  // writes, from the position on; toEnd when they reach the database's last
  // record.
  void TakeWindow(const Connection& connection, std::int64_t dataVersion, std::uint64_t writes, bool toEnd);
  // Follows a pass that reads the database in order from its first record
  // (a scan) and, once it reaches the last, offers the ids it saw to the
  // connection: the scan then spares the first seek by id reading them all.
  void FollowPass(Connection& connection, CEOID firstRecord, std::int64_t dataVersion, std::uint64_t writes,
                  bool toEnd);

  std::shared_ptr<Store> store_;
  CEOID database_;
  bool autoIncrement_;
  std::mutex mutex_;
  std::int64_t cursor_ = 0;  // the position: the first record whose id is at least this
  std::int64_t nextIdPosition_ = 0;
  std::int64_t idStride_ = 0;  // positions from the seek by id before to the last; not above 0 going back
  RecordBatch window_;
  // A seek that finds its record kept by the connection reads it there rather
  // than copying it into the window: the hits of a find posted after the
  // search that kept them are each sought and read once, and a copy would
  // cost as much as the rest of the seek. Good while the connection's kept
  // generation is inPlaceGeneration_ and the window's stamp holds.
  std::optional<RecordView> inPlace_;
  std::uint64_t inPlaceGeneration_ = 0;
  std::size_t windowNext_ = 0;  // where the next read in order is found in the window
  // The pass followed: the ids read so far, and the connection and stamp it reads under.
  std::vector<CEOID> passIds_;
  std::uint64_t passConnection_ = 0;
  std::uint64_t passWrites_ = 0;
  std::int64_t passDataVersion_ = -1;
  std::int64_t windowFirst_ = 0;
  bool windowToEnd_ = false;
  std::int64_t windowSize_ = kFirstWindow;
  std::uint64_t windowWrites_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t windowConnection_ = 0;
  std::int64_t windowDataVersion_ = -1;
};

}  // namespace quorix::objectstore
