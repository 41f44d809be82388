// The sync state file: SQLite with bound parameters only.
#include "sync_state.h"

#include <sqlite3.h>

#include "platform/device_folder.h"
#include "tool_error.h"

namespace quorix::device_tool {

// Keeps a stamp and a list of items for each synced file, and a table of items waiting to be
// removed from the device. The constructor opens the database and creates the tables; the methods
// then run short-lived Statement objects on that one connection. RecordFile, ForgetFile and
// ForgetSource move old items to the pending table, each inside one Transaction. The caller reads
// them with PendingRemovals, asks Claimed whether a recorded file still gives an item, and clears
// the handled ones with RemovalsDone.
std::filesystem::path SyncStateFile() { return DeviceFolder() / "sync.db"; }

// One prepared statement, finalized on every path.
class SyncState::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) Fail("preparing");
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int at, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string may go
    // away before the statement runs.
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int at, std::int64_t number) {
    sqlite3_bind_int64(statement_, at, number);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail("reading or writing");
    return false;
  }
  // Steps to the end and resets, so that a loop can bind and run the same statement again; SQLite
  // refuses new bindings on a stepped statement until it is reset.
  void Run() {
    while (Step()) {
    }
    sqlite3_reset(statement_);
  }
  std::string Text(int column) const {
    // A NULL column gives a null pointer, which becomes an empty string. The text is fetched
    // before its byte count, since fetching may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }
  std::int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  [[noreturn]] void Fail(const char* what) const { throw ToolError(std::string("sync state: ") + what + ": " + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

SyncState::SyncState(const std::filesystem::path& file) : db_(OpenSqliteFile(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
  // A watch and a sync run by hand may meet at the state file: the longer wait
  // lets the other one finish its pass.
  sqlite3_busy_timeout(db_.get(), 10000);
  Execute("PRAGMA journal_mode=WAL");
  // In WAL mode, NORMAL may lose the latest commits in a power cut but keeps the database
  // consistent; a killed process loses no commit.
  Execute("PRAGMA synchronous=NORMAL");
  // items has no unique key: two files may give the same item, and each keeps its own row. pending
  // holds an item once, however many files gave it up.
  Execute(
      "CREATE TABLE IF NOT EXISTS files(source TEXT NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,"
      " modified INTEGER NOT NULL, hash TEXT NOT NULL, PRIMARY KEY(source, path));"
      "CREATE TABLE IF NOT EXISTS items(source TEXT NOT NULL, path TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS items_by_file ON items(source, path);"
      "CREATE INDEX IF NOT EXISTS items_by_key ON items(kind, key);"
      "CREATE TABLE IF NOT EXISTS pending(kind INTEGER NOT NULL, key TEXT NOT NULL, PRIMARY KEY(kind, key));");
}

SyncState::~SyncState() = default;

void SyncState::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db_.get());
    sqlite3_free(message);
    throw ToolError("sync state: " + text);
  }
}

void SyncState::Transaction(const std::function<void()>& work) {
  // IMMEDIATE takes the write lock at the start, so the wait for another process falls here and
  // not halfway through the work. The work must not call Transaction itself, as SQLite does not
  // nest BEGIN.
  Execute("BEGIN IMMEDIATE");
  try {
    work();
    Execute("COMMIT");
  } catch (...) {
    // Calls SQLite directly instead of Execute, so that a failing rollback cannot throw and hide
    // the first error.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::map<std::string, FileStamp> SyncState::Files(const std::string& source) {
  std::map<std::string, FileStamp> files;
  Statement select(db_.get(), "SELECT path, size, modified, hash FROM files WHERE source = ?");
  select.Bind(1, source);
  while (select.Step()) files[select.Text(0)] = {select.Number(1), select.Number(2), select.Text(3)};
  return files;
}

// The items of one file (or of every file of the source) become pending removals.
void SyncState::PendItemsOf(const std::string& source, const std::string* path) {
  // Must run before the delete below, which removes the rows it copies. OR IGNORE passes over
  // items that are pending already.
  Statement pend(db_.get(), path ? "INSERT OR IGNORE INTO pending(kind, key) SELECT kind, key FROM items WHERE source = ? AND path = ?"
                           : "INSERT OR IGNORE INTO pending(kind, key) SELECT kind, key FROM items WHERE source = ?");
  Statement drop(db_.get(), path ? "DELETE FROM items WHERE source = ? AND path = ?" : "DELETE FROM items WHERE source = ?");
  Statement forget(db_.get(), path ? "DELETE FROM files WHERE source = ? AND path = ?" : "DELETE FROM files WHERE source = ?");
  for (Statement* statement : {&pend, &drop, &forget}) {
    statement->Bind(1, source);
    if (path) statement->Bind(2, *path);
    statement->Run();
  }
}

void SyncState::RecordFile(const std::string& source, const std::string& path, const FileStamp& stamp,
                           const std::vector<SyncedItem>& items) {
  Transaction([&] {
    // Pends all the old items, even those the file still gives, and drops the old files row so
    // that the plain INSERT below meets no duplicate key. If a file gave A and B and now gives B
    // and C, pending gains A and B while items holds B and C; Claimed then tells that B must stay.
    PendItemsOf(source, &path);
    Statement file(db_.get(), "INSERT INTO files(source, path, size, modified, hash) VALUES(?, ?, ?, ?, ?)");
    file.Bind(1, source).Bind(2, path).Bind(3, stamp.size).Bind(4, stamp.modified).Bind(5, stamp.hash).Run();
    Statement item(db_.get(), "INSERT INTO items(source, path, kind, key) VALUES(?, ?, ?, ?)");
    for (const SyncedItem& given : items) item.Bind(1, source).Bind(2, path).Bind(3, std::int64_t{given.kind}).Bind(4, given.key).Run();
  });
}

void SyncState::Restamp(const std::string& source, const std::string& path, const FileStamp& stamp) {
  // A path that is not recorded matches no row, and nothing is added.
  Statement update(db_.get(), "UPDATE files SET size = ?, modified = ?, hash = ? WHERE source = ? AND path = ?");
  update.Bind(1, stamp.size).Bind(2, stamp.modified).Bind(3, stamp.hash).Bind(4, source).Bind(5, path).Run();
}

void SyncState::ForgetFile(const std::string& source, const std::string& path) {
  Transaction([&] { PendItemsOf(source, &path); });
}

void SyncState::ForgetSource(const std::string& source) {
  Transaction([&] { PendItemsOf(source, nullptr); });
}

std::vector<SyncedItem> SyncState::PendingRemovals() {
  std::vector<SyncedItem> items;
  Statement select(db_.get(), "SELECT kind, key FROM pending ORDER BY kind, key");
  while (select.Step()) items.push_back({static_cast<int>(select.Number(0)), select.Text(1)});
  return items;
}

bool SyncState::Claimed(const SyncedItem& item) {
  // Looks across all sources, so an item dropped by one file stays claimed while another file
  // gives it.
  Statement select(db_.get(), "SELECT 1 FROM items WHERE kind = ? AND key = ? LIMIT 1");
  select.Bind(1, std::int64_t{item.kind}).Bind(2, item.key);
  return select.Step();
}

void SyncState::RemovalsDone(const std::vector<SyncedItem>& items) {
  if (items.empty()) return;
  Transaction([&] {
    Statement remove(db_.get(), "DELETE FROM pending WHERE kind = ? AND key = ?");
    for (const SyncedItem& item : items) remove.Bind(1, std::int64_t{item.kind}).Bind(2, item.key).Run();
  });
}

}  // namespace quorix::device_tool
