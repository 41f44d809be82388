// SQL of the object store. Every statement binds its values as parameters.
#include "objectstore/store_tables.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "files/name_fold.h"

namespace quorix::objectstore {
namespace {

// Ids start well above small numbers, so an index or a count mistaken for an
// object id finds nothing.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS counter(id INTEGER PRIMARY KEY CHECK (id = 1), next INTEGER NOT NULL);
INSERT OR IGNORE INTO counter(id, next) VALUES(1, 65537);
CREATE TABLE IF NOT EXISTS databases(
  oid INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  type INTEGER NOT NULL,
  sort BLOB NOT NULL,
  records INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  modified INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS records(
  oid INTEGER PRIMARY KEY,
  db INTEGER NOT NULL,
  props BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS records_by_db ON records(db, oid);
)sql";

constexpr const char* kTables[] = {"counter", "databases", "records"};

constexpr std::int64_t kMaxObjectId = 0xFFFFFFFFll;

std::int64_t NowAsFileTime() {
  using namespace std::chrono;
  constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000ll;
  return kUnixEpochAsFileTime + duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::vector<BYTE> EncodeSortOrders(const std::vector<SORTORDERSPEC>& orders) {
  std::vector<BYTE> bytes(orders.size() * sizeof(SORTORDERSPEC));
  if (!orders.empty()) std::memcpy(bytes.data(), orders.data(), bytes.size());
  return bytes;
}

std::vector<SORTORDERSPEC> DecodeSortOrders(std::span<const BYTE> bytes) {
  std::vector<SORTORDERSPEC> orders(bytes.size() / sizeof(SORTORDERSPEC));
  if (!orders.empty()) std::memcpy(orders.data(), bytes.data(), orders.size() * sizeof(SORTORDERSPEC));
  return orders;
}


DatabaseRow DatabaseFromRow(const sqlite::Statement& q) {
  DatabaseRow row;
  row.oid = static_cast<CEOID>(q.Int(0));
  row.name = Utf8ToWide(q.Text(1));
  row.type = static_cast<DWORD>(q.Int(2));
  row.sortOrders = DecodeSortOrders(q.Blob(3));
  row.records = q.Int(4);
  row.bytes = q.Int(5);
  row.modified = q.Int(6);
  return row;
}

RecordRow RecordFromRow(const sqlite::Statement& q) {
  auto bytes = q.Blob(1);
  return RecordRow{static_cast<CEOID>(q.Int(0)), std::vector<BYTE>(bytes.begin(), bytes.end())};
}

}  // namespace

// A search reads a database's records from first to last, page after page;
// SQLite reads each page missing from its cache with a call of its own, and
// larger pages need a quarter of the calls of the default ones.
constexpr int kStorePageSize = 16384;

// A scan reads each page once, in order, and a seek by id goes down from the
// root: a reading connection needs the pages on that way and not many more, as
// the records a search reads again are kept apart (Connection::Keep). A larger
// cache only costs memory and the page faults of filling it: SQLite's default
// of 2 MiB cost a contacts scan some 250 faults more than this, for no page
// read less. Half of this made the re-test of every task at a keystroke
// slower. The writer keeps the default, which holds a batch's changed pages.
constexpr int kStoreCacheKiB = 1024;

const sqlite::StoreSchema kObjectStore{"object store", kTables, kSchema, kStorePageSize, kStoreCacheKiB};

StoreTables::StoreTables(const std::filesystem::path& file, Role role)
    : db_(file, kObjectStore, role == Role::Writer ? sqlite::OpenMode::Write : sqlite::OpenMode::Read) {}

void CreateObjectStoreFile(const std::filesystem::path& file) {
  sqlite::Database made(file, kObjectStore, sqlite::OpenMode::Create);
}

std::optional<CEOID> StoreTables::NextObjectId() {
  // Read, then step the counter (a RETURNING clause would cost a temporary table per call).
  auto& read = db_.Prepare("SELECT next FROM counter WHERE id = 1");
  if (!read.Step()) return std::nullopt;
  const std::int64_t id = read.Int(0);
  read.Reset();
  if (id <= 0 || id > kMaxObjectId) return std::nullopt;
  db_.Prepare("UPDATE counter SET next = ?1 WHERE id = 1").Bind(1, id + 1).Step();
  return static_cast<CEOID>(id);
}

std::optional<DatabaseRow> StoreTables::FindDatabase(CEOID oid) {
  auto& q = db_.Prepare("SELECT oid, name, type, sort, records, bytes, modified FROM databases WHERE oid = ?1");
  q.Bind(1, static_cast<std::int64_t>(oid));
  if (!q.Step()) return std::nullopt;
  return DatabaseFromRow(q);
}

std::optional<DatabaseRow> StoreTables::FindDatabaseByName(WideStringView name) {
  auto& q = db_.Prepare("SELECT oid, name, type, sort, records, bytes, modified FROM databases WHERE folded = ?1");
  q.Bind(1, WideToUtf8(FoldName(name)));
  if (!q.Step()) return std::nullopt;
  return DatabaseFromRow(q);
}

std::vector<DatabaseRow> StoreTables::AllDatabases() {
  auto& q = db_.Prepare("SELECT oid, name, type, sort, records, bytes, modified FROM databases ORDER BY oid");
  std::vector<DatabaseRow> rows;
  while (q.Step()) rows.push_back(DatabaseFromRow(q));
  return rows;
}

void StoreTables::InsertDatabase(const DatabaseRow& row) {
  auto& q = db_.Prepare(
      "INSERT INTO databases(oid, name, folded, type, sort, records, bytes, modified) "
      "VALUES(?1, ?2, ?3, ?4, ?5, 0, 0, ?6)");
  q.Bind(1, static_cast<std::int64_t>(row.oid))
      .Bind(2, WideToUtf8(row.name))
      .Bind(3, WideToUtf8(FoldName(row.name)))
      .Bind(4, static_cast<std::int64_t>(row.type))
      .BindBlob(5, EncodeSortOrders(row.sortOrders))
      .Bind(6, NowAsFileTime());
  q.Step();
}

void StoreTables::DeleteDatabase(CEOID oid) {
  db_.Prepare("DELETE FROM records WHERE db = ?1").Bind(1, static_cast<std::int64_t>(oid)).Step();
  db_.Prepare("DELETE FROM databases WHERE oid = ?1").Bind(1, static_cast<std::int64_t>(oid)).Step();
}

std::optional<CEOID> StoreTables::ParentOf(CEOID record) {
  auto& q = db_.Prepare("SELECT db FROM records WHERE oid = ?1");
  q.Bind(1, static_cast<std::int64_t>(record));
  if (!q.Step()) return std::nullopt;
  return static_cast<CEOID>(q.Int(0));
}

std::optional<RecordRow> StoreTables::FindRecord(CEOID database, CEOID record) {
  auto& q = db_.Prepare("SELECT oid, props FROM records WHERE oid = ?1 AND db = ?2");
  q.Bind(1, static_cast<std::int64_t>(record)).Bind(2, static_cast<std::int64_t>(database));
  if (!q.Step()) return std::nullopt;
  return RecordFromRow(q);
}

std::size_t RecordBatch::FirstAtLeast(std::int64_t oid, std::size_t hint) const {
  // Reading goes on in order: the record wanted is mostly the one at the hint.
  if (hint < oids_.size() && IsFirstAtLeast(hint, oid)) return hint;
  auto it = std::lower_bound(oids_.begin(), oids_.end(), oid,
                             [](CEOID id, std::int64_t at) { return static_cast<std::int64_t>(id) < at; });
  return static_cast<std::size_t>(it - oids_.begin());
}

void StoreTables::RecordsBetween(CEOID database, std::int64_t first, CEOID last, std::int64_t count,
                                 RecordBatch& batch) {
  // "+db" keeps the planner off the index on (db, oid).
  auto& q = db_.Prepare("SELECT oid, props FROM records WHERE oid BETWEEN ?2 AND ?3 AND +db = ?1 ORDER BY oid LIMIT ?4");
  q.Bind(1, static_cast<std::int64_t>(database)).Bind(2, first).Bind(3, static_cast<std::int64_t>(last)).Bind(4, count);
  batch.clear();
  while (q.Step()) batch.Add(static_cast<CEOID>(q.Int(0)), q.Blob(1));
}

std::optional<std::pair<CEOID, CEOID>> StoreTables::RecordIdRange(CEOID database) {
  // Each look-up on its own takes one step down the index; together in one
  // query they would walk all of the database's entries.
  auto& q = db_.Prepare("SELECT (SELECT min(oid) FROM records WHERE db = ?1), (SELECT max(oid) FROM records WHERE db = ?1)");
  q.Bind(1, static_cast<std::int64_t>(database));
  if (!q.Step() || q.IsNull(0)) return std::nullopt;
  return std::pair{static_cast<CEOID>(q.Int(0)), static_cast<CEOID>(q.Int(1))};
}

std::vector<CEOID> StoreTables::RecordIds(CEOID database) {
  auto& q = db_.Prepare("SELECT oid FROM records WHERE db = ?1 ORDER BY oid");
  q.Bind(1, static_cast<std::int64_t>(database));
  std::vector<CEOID> ids;
  while (q.Step()) ids.push_back(static_cast<CEOID>(q.Int(0)));
  return ids;
}

void StoreTables::PutRecord(CEOID database, CEOID record, const std::vector<BYTE>& encoded, std::int64_t oldSize, bool added) {
  auto& q = db_.Prepare("INSERT INTO records(oid, db, props) VALUES(?1, ?2, ?3) ON CONFLICT(oid) DO UPDATE SET props = excluded.props");
  q.Bind(1, static_cast<std::int64_t>(record)).Bind(2, static_cast<std::int64_t>(database)).BindBlob(3, encoded);
  q.Step();
  Touch(database, added ? 1 : 0, static_cast<std::int64_t>(encoded.size()) - oldSize);
}

void StoreTables::DeleteRecord(CEOID database, CEOID record, std::int64_t size) {
  db_.Prepare("DELETE FROM records WHERE oid = ?1 AND db = ?2")
      .Bind(1, static_cast<std::int64_t>(record))
      .Bind(2, static_cast<std::int64_t>(database))
      .Step();
  Touch(database, -1, -size);
}

void StoreTables::Touch(CEOID database, std::int64_t recordDelta, std::int64_t byteDelta) {
  // Every write moves the time of last change on, even when the clock stands
  // still or went back: readers take an unchanged time for an unchanged database.
  db_.Prepare(
         "UPDATE databases SET records = records + ?2, bytes = bytes + ?3, modified = MAX(?4, modified + 1) "
         "WHERE oid = ?1")
      .Bind(1, static_cast<std::int64_t>(database))
      .Bind(2, recordDelta)
      .Bind(3, byteDelta)
      .Bind(4, NowAsFileTime())
      .Step();
}

}  // namespace quorix::objectstore
