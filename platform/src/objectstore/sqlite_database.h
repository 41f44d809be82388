// A small SQLite connection wrapper shared by the registry and the object store:
// prepared statements kept for reuse, values bound only as parameters, and
// transactions that wait for and retry around other processes writing the same
// file, so that concurrent writers queue up instead of losing work.
//
// SQLite failures surface as SqliteError exceptions inside the layer; every
// public platform entry point catches them and turns them into the platform's
// error codes (see TranslateSqliteError).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/types.h"

namespace quorix::sqlite {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }
  bool busy() const { return (code_ & 0xFF) == SQLITE_BUSY || (code_ & 0xFF) == SQLITE_LOCKED; }

 private:
  int code_;
};

// A store's file that cannot be opened as a store, with the cause said of the
// file, to follow its name: "is empty (0 bytes)", "is cut short: 100 of the
// 98304 bytes its header gives", "cannot be opened: database is locked".
// Every failure of Database's constructor is one; what() reads on its own
// ("the file is empty (0 bytes)").
class StoreFileError : public SqliteError {
 public:
  StoreFileError(int code, const std::string& cause) : SqliteError(code, "the file " + cause), cause_(cause) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// The platform error code that best describes a SQLite failure.
DWORD TranslateSqliteError(const SqliteError& error);

// One prepared statement. Bind* take 1-based parameter numbers as SQLite does;
// Step() is true while a row is available.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, std::span<const BYTE> bytes);
  bool Step();
  // Makes the statement ready to run again with new parameters.
  void Reset();

  std::int64_t Int(int column) const;
  std::string_view Text(int column) const;
  std::span<const BYTE> Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// What makes a file a store of one kind: the tables it has and the
// statements that make them in a new file.
struct StoreSchema {
  const char* kind;                       // "object store", "registry": for messages
  std::span<const char* const> tables;    // every one of them is in a store of this kind
  const char* create;                     // idempotent statements that make the tables
  int newPageSize = 0;                    // the page size of a new file (0: SQLite's default)
  int readerCacheKiB = 0;                 // the page cache of a connection that only reads, in KiB (0: SQLite's default)
};

// How a connection opens its file. Only Create ever makes a file; the others
// open a store that exists and refuse anything else (a missing, empty,
// damaged or foreign file) with a StoreFileError that says why.
enum class OpenMode {
  Create,  // makes the file when it is missing or empty, in WAL mode, and its tables
  Write,   // a store that is written: one not yet in WAL mode is switched to it
  Read,    // a store that is only read: its journal mode is left as it is
};

// One connection, for one thread at a time: its callers keep it to a thread
// of its own or use it under a lock of theirs.
//
// A store whose file or folder cannot be written is opened read-only: reads
// work and writes fail with SQLITE_READONLY. When its folder cannot take the
// WAL's side files either, and there is no log whose changes would be missed,
// it is opened as immutable, which needs none.
class Database {
 public:
  Database(const std::filesystem::path& file, const StoreSchema& schema, OpenMode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // True when the connection cannot write (a read-only file, folder or mount).
  bool readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

  // A cached statement, reset and ready for new bindings.
  Statement& Prepare(const char* sql);

  // Runs body in one transaction and returns what it returns. A write takes
  // the write lock at once (BEGIN IMMEDIATE); a read sees one consistent
  // snapshot. When another process holds the lock the whole body is run again
  // after waiting, so body must not have effects outside the database before it
  // returns. An exception from body rolls everything back.
  template <class Body>
  auto Write(Body&& body) {
    return Run("BEGIN IMMEDIATE", std::forward<Body>(body));
  }
  template <class Body>
  auto Read(Body&& body) {
    if (snapshotDepth_ > 0) return body();
    return Run("BEGIN", std::forward<Body>(body));
  }

  // SQLite's count of changes made by other connections, for caches. Inside a
  // snapshot, the count taken at its start.
  std::int64_t DataVersion();

  // A snapshot: one read transaction from BeginSnapshot to the matching
  // EndSnapshot (they nest). Read bodies run inside it and see the database as
  // it was at its start; a commit of another connection shows only after it
  // ends. Only for a connection that does not write meanwhile.
  void BeginSnapshot();
  void EndSnapshot();
  bool inSnapshot() const { return snapshotDepth_ > 0; }
  // The row id of the last row inserted, and the rows changed by the last statement.
  std::int64_t LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
  std::int64_t Changes() const { return sqlite3_changes64(db_); }
  // Rows changed through this connection since it opened; commits of other
  // connections show in DataVersion instead.
  std::int64_t TotalChanges() const { return sqlite3_total_changes64(db_); }

  // Folds the write-ahead log back into the file and empties it, waiting at
  // most waitMs for other connections' transactions to end. A process that
  // ends with its connection still open leaves its log behind, and the next
  // process to open the file then reads all of it again before its first read.
  // False when the log could not be emptied (busy, read-only, a transaction of
  // this connection open).
  bool FoldLogBack(int waitMs);

  // A batch: one transaction holding the write lock from BeginBatch to
  // CommitBatch or RollbackBatch. Write and Read bodies run inside it. A body
  // that throws spoils the batch: CommitBatch then rolls back and throws.
  void BeginBatch();
  void CommitBatch();
  void RollbackBatch();
  bool inBatch() const { return batch_ != nullptr; }

 private:
  class Transaction;

  template <class Body>
  auto Run(const char* begin, Body&& body) {
    if (batch_) return InBatch(std::forward<Body>(body));
    for (int attempt = 0;; ++attempt) {
      try {
        Transaction transaction(*this, begin);
        if constexpr (std::is_void_v<decltype(body())>) {
          body();
          transaction.Commit();
          return;
        } else {
          auto result = body();
          transaction.Commit();
          return result;
        }
      } catch (const SqliteError& error) {
        if (!error.busy() || attempt >= kMaxAttempts) throw;
      }
    }
  }

  // Inside a batch the write lock is already held, so nothing waits or
  // retries. A body that fails part way may have left some of its changes, so
  // the failure spoils the batch: it can then only be rolled back.
  template <class Body>
  auto InBatch(Body&& body) {
    try {
      return body();
    } catch (...) {
      batchSpoiled_ = true;
      throw;
    }
  }

  class Transaction {
   public:
    Transaction(Database& db, const char* begin);
    ~Transaction();
    void Commit();

   private:
    Database& db_;
    bool open_ = false;
  };

  void Exec(const char* sql);
  // The constructor's work; its failures are said of the file by the constructor.
  void Open(const StoreSchema& schema, OpenMode mode);
  // What a failure of Open says of the file, asked while its connection is still open.
  std::string CauseOfFailure(const SqliteError& error) const;
  void CloseConnection();
  // Opens the file with SQLite, as an immutable file when asked.
  void OpenFile(OpenMode mode, bool immutable);
  // Throws unless the file holds every table of the schema.
  void CheckIsStore(const StoreSchema& schema);

  static constexpr int kMaxAttempts = 50;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
  std::unique_ptr<Transaction> batch_;
  bool batchSpoiled_ = false;
  std::unique_ptr<Transaction> snapshot_;
  int snapshotDepth_ = 0;
  std::int64_t snapshotDataVersion_ = 0;
};

}  // namespace quorix::sqlite
