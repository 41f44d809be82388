// SQLite connection, statements and retrying transactions for the device's stores.
#include "objectstore/sqlite_database.h"

#include <cctype>
#include <set>
#include <utility>

#include "objectstore/store_file.h"
#include "platform/errors.h"

namespace quorix::sqlite {
namespace {

// How long one wait for another process's lock may take before the attempt is
// given up and the transaction retried; with the retries a writer waits minutes,
// far beyond any real transaction of the device's stores.
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void Fail(sqlite3* db, int code) {
  throw SqliteError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void Check(sqlite3* db, int code) {
  if (code != SQLITE_OK) Fail(db, code);
}

}  // namespace

DWORD TranslateSqliteError(const SqliteError& error) {
  switch (error.code() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_SHARING_VIOLATION;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_PATH_NOT_FOUND;
    case SQLITE_IOERR:
      return ERROR_WRITE_FAULT;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_FILE_CORRUPT;
    default:
      return ERROR_INVALID_DATA;
  }
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) { Check(db_, sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)); }

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  Check(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  Check(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::BindBlob(int index, std::span<const BYTE> bytes) {
  // A zero-length blob still binds as a blob, not as NULL.
  static const BYTE kEmpty = 0;
  Check(db_, sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

bool Statement::Step() {
  int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  SqliteError error(code, sqlite3_errmsg(db_));
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::Text(int column) const {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

std::span<const BYTE> Statement::Blob(int column) const {
  // The column's value is taken once and asked for its bytes and their count:
  // each column call checks the statement and the connection again, and a
  // scan reads a blob of every row.
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  auto* data = static_cast<const BYTE*>(sqlite3_value_blob(value));
  return data ? std::span<const BYTE>(data, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::span<const BYTE>();
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

namespace {

// SQLite's count of the memory it holds takes one process-wide lock for every
// allocation, and the search workers, each reading through a connection of its
// own, would queue on it; nothing here reads that count. The setting only
// takes before SQLite's first use in the process; later it is refused and
// changes nothing.
void ConfigureSqliteOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

namespace {

// A path as a file: URI, each byte outside the unreserved set escaped.
std::string UriPath(const std::filesystem::path& file) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : file.native()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kDigits[c >> 4];
      uri += kDigits[c & 0xF];
    }
  }
  return uri;
}

}  // namespace

Database::Database(const std::filesystem::path& file, const StoreSchema& schema, OpenMode mode) : file_(file) {
  ConfigureSqliteOnce();
  try {
    Open(schema, mode);
  } catch (const SqliteError& error) {
    StoreFileError failure(error.code(), CauseOfFailure(error));
    CloseConnection();
    throw failure;
  } catch (...) {
    CloseConnection();
    throw;
  }
}

void Database::Open(const StoreSchema& schema, OpenMode mode) {
  const bool fresh = CheckFileBeforeOpen(file_, mode);
  OpenFile(mode, false);
  if (!fresh) {
    try {
      CheckIsStore(schema);
    } catch (const SqliteError& error) {
      // A read-only folder cannot take the WAL's side files. Without a log
      // there is nothing they would add, and the file opens as immutable.
      const int primary = error.code() & 0xFF;
      if (mode == OpenMode::Create || !readOnly() || (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) ||
          HasLogContent(file_)) {
        throw;
      }
      CloseConnection();
      OpenFile(mode, true);
      CheckIsStore(schema);
    }
  }
  // Only an empty file takes a page size, so it is set before the journal
  // mode, which writes the file's first page.
  if (fresh && schema.newPageSize > 0) Exec(("PRAGMA page_size=" + std::to_string(schema.newPageSize)).c_str());
  // WAL keeps every committed transaction whole across a crash and lets
  // readers go on while another process writes. Switching the mode needs a
  // moment of exclusive access, so it is retried like a transaction. A
  // reader leaves the mode as it finds it: it never writes the file.
  if (mode != OpenMode::Read && !readOnly()) {
    for (int attempt = 0;; ++attempt) {
      try {
        Exec("PRAGMA journal_mode=WAL");
        break;
      } catch (const SqliteError& error) {
        if (!error.busy() || attempt >= kMaxAttempts) throw;
      }
    }
  }
  Exec("PRAGMA synchronous=NORMAL");
  // Pages are read into SQLite's own bounded cache, not through a memory map:
  // a map would spare the copy of each page, but every page a search touches
  // would then stay in the process's memory, the whole store after a full
  // find (measured: about 30 MiB more at a peak, for a few percent of time).
  Exec("PRAGMA mmap_size=0");
  if (mode == OpenMode::Read && schema.readerCacheKiB > 0) {
    Exec(("PRAGMA cache_size=-" + std::to_string(schema.readerCacheKiB)).c_str());
  }
  if (mode == OpenMode::Create) {
    Write([&] { Exec(schema.create); });
    CheckIsStore(schema);
  }
}

std::string Database::CauseOfFailure(const SqliteError& error) const {
  const int primary = error.code() & 0xFF;
  // Damage or a foreign file: the header, where it tells, says more than SQLite.
  if (db_ && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) {
    if (auto problem = HeaderProblem(db_, file_)) return *std::move(problem);
  }
  if (const auto* known = dynamic_cast<const StoreFileError*>(&error)) return known->cause();
  switch (primary) {
    case SQLITE_NOTADB:
      return std::string("is not a store (") + error.what() + ")";
    case SQLITE_CORRUPT:
      return std::string("is damaged (") + error.what() + ")";
    default:
      return std::string("cannot be opened: ") + error.what();
  }
}

void Database::CloseConnection() {
  statements_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::OpenFile(OpenMode mode, bool immutable) {
  // A connection is never used by two threads at once (a reader belongs to one
  // thread, the writers are used under their store's lock), so SQLite's own
  // lock around every call of a connection is left out. Without the create
  // flag a file that is missing is never made; one that cannot be written is
  // opened read-only.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
  std::string name = file_.native();
  if (immutable) {
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    name = UriPath(file_) + "?immutable=1";
  }
  const int code = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    SqliteError error(code, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw error;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void Database::CheckIsStore(const StoreSchema& schema) {
  // The first read of the file: a damaged or foreign file fails here. Another
  // process switching the file's mode holds it for a moment; that is waited for.
  std::set<std::string, std::less<>> tables;
  for (int attempt = 0;; ++attempt) {
    try {
      tables.clear();
      auto& query = Prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
      while (query.Step()) tables.emplace(query.Text(0));
      query.Reset();
      break;
    } catch (const SqliteError& error) {
      if (!error.busy() || attempt >= kMaxAttempts) throw;
    }
  }
  for (const char* table : schema.tables) {
    if (!tables.contains(table)) {
      throw StoreFileError(SQLITE_NOTADB, std::string("holds no ") + schema.kind + " (it is not a store of a device)");
    }
  }
}

Database::~Database() {
  batch_.reset();
  statements_.clear();
  sqlite3_close_v2(db_);
}

Statement& Database::Prepare(const char* sql) {
  auto& slot = statements_[sql];
  if (!slot) slot = std::make_unique<Statement>(db_, sql);
  slot->Reset();
  return *slot;
}

std::int64_t Database::DataVersion() {
  if (snapshotDepth_ > 0) return snapshotDataVersion_;
  auto& statement = Prepare("PRAGMA data_version");
  std::int64_t version = statement.Step() ? statement.Int(0) : 0;
  statement.Reset();
  return version;
}

bool Database::FoldLogBack(int waitMs) {
  if (!db_ || readOnly() || batch_ || snapshotDepth_ > 0) return false;
  sqlite3_busy_timeout(db_, waitMs);
  const int result = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return result == SQLITE_OK;
}

void Database::BeginBatch() {
  if (batch_) return;
  for (int attempt = 0;; ++attempt) {
    try {
      batch_ = std::make_unique<Transaction>(*this, "BEGIN IMMEDIATE");
      return;
    } catch (const SqliteError& error) {
      if (!error.busy() || attempt >= kMaxAttempts) throw;
    }
  }
}

void Database::CommitBatch() {
  if (!batch_) return;
  auto batch = std::move(batch_);
  if (std::exchange(batchSpoiled_, false)) throw SqliteError(SQLITE_ABORT, "a write of the batch failed; nothing was kept");
  batch->Commit();
}

void Database::BeginSnapshot() {
  if (snapshotDepth_ > 0) {
    ++snapshotDepth_;
    return;
  }
  for (int attempt = 0;; ++attempt) {
    try {
      auto snapshot = std::make_unique<Transaction>(*this, "BEGIN");
      // A deferred transaction takes its snapshot at its first read; the version
      // is read after it, so that it belongs to that snapshot.
      auto& first = Prepare("SELECT 1 FROM sqlite_schema LIMIT 1");
      first.Step();
      first.Reset();
      const std::int64_t version = DataVersion();
      snapshot_ = std::move(snapshot);
      snapshotDataVersion_ = version;
      snapshotDepth_ = 1;
      return;
    } catch (const SqliteError& error) {
      if (!error.busy() || attempt >= kMaxAttempts) throw;
    }
  }
}

void Database::EndSnapshot() {
  if (snapshotDepth_ == 0 || --snapshotDepth_ > 0) return;
  auto snapshot = std::move(snapshot_);
  try {
    snapshot->Commit();
  } catch (const SqliteError&) {
    // Nothing was written: the transaction's destructor rolls it back.
  }
}

void Database::RollbackBatch() {
  batch_.reset();
  batchSpoiled_ = false;
}

void Database::Exec(const char* sql) { Check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

// Transaction control runs through cached statements: they are run for every
// call of the stores, and parsing them each time would cost more than the work.
Database::Transaction::Transaction(Database& db, const char* begin) : db_(db) {
  db_.Prepare(begin).Step();
  open_ = true;
}

Database::Transaction::~Transaction() {
  if (!open_) return;
  for (auto& [sql, statement] : db_.statements_) statement->Reset();
  try {
    db_.Prepare("ROLLBACK").Step();
  } catch (const SqliteError&) {
    // SQLite has already rolled back a transaction that failed this way.
  }
}

void Database::Transaction::Commit() {
  // A statement left mid-result would keep the snapshot alive past the commit.
  for (auto& [sql, statement] : db_.statements_) statement->Reset();
  db_.Prepare("COMMIT").Step();
  open_ = false;
}

}  // namespace quorix::sqlite
