// The store of the current device, the connections that read it and the read
// windows of open databases.
#include "objectstore/database_object.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "platform/device_folder.h"

namespace quorix::objectstore {
namespace {

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void CopyName(WideStringView name, WCHAR (&out)[CEDB_MAXDBASENAMELEN]) {
  std::size_t units = std::min<std::size_t>(name.size(), CEDB_MAXDBASENAMELEN - 1);
  std::memcpy(out, name.data(), units * sizeof(WCHAR));
  out[units] = 0;
}

void FillDatabaseInfo(const DatabaseRow& row, CEOIDINFO& info) {
  info.wObjType = OBJTYPE_DATABASE;
  CEDBASEINFO& db = info.infDatabase;
  db.dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC | CEDB_VALIDMODTIME;
  CopyName(row.name, db.szDbaseName);
  db.dwDbaseType = row.type;
  db.wNumRecords = static_cast<WORD>(std::min<std::int64_t>(row.records, kMaxRecords));
  db.wNumSortOrder = static_cast<WORD>(row.sortOrders.size());
  db.dwSize = static_cast<DWORD>(std::min<std::int64_t>(row.bytes, std::numeric_limits<DWORD>::max()));
  db.ftLastModified = FILETIME{static_cast<DWORD>(row.modified), static_cast<DWORD>(row.modified >> 32)};
  for (std::size_t i = 0; i < row.sortOrders.size() && i < CEDB_MAXSORTORDER; ++i) db.rgSortSpecs[i] = row.sortOrders[i];
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, StoreTables::Role role)
    : tables_(file, role), serial_(NextSerial()) {}

const std::vector<CEOID>& Connection::RecordIds(CEOID database, std::int64_t dataVersion, std::uint64_t writes) {
  return Refresh(recordIds_[database], Stamp{writes, dataVersion}, [&] { return tables_.RecordIds(database); });
}

const std::optional<std::pair<CEOID, CEOID>>& Connection::IdRange(CEOID database, std::int64_t dataVersion,
                                                                   std::uint64_t writes) {
  return Refresh(idRanges_[database], Stamp{writes, dataVersion}, [&] { return tables_.RecordIdRange(database); });
}

const std::vector<CEOID>* Connection::KnownRecordIds(CEOID database, std::int64_t dataVersion,
                                                     std::uint64_t writes) const {
  auto found = recordIds_.find(database);
  if (found == recordIds_.end() || found->second.stamp != Stamp{writes, dataVersion}) return nullptr;
  return &found->second.value;
}

void Connection::OfferRecordIds(CEOID database, std::vector<CEOID> ids, std::int64_t dataVersion,
                                std::uint64_t writes) {
  recordIds_[database] = Cached<std::vector<CEOID>>{Stamp{writes, dataVersion}, std::move(ids)};
}

const std::optional<CEOIDINFO>& Connection::DatabaseInfo(CEOID database, std::int64_t dataVersion,
                                                         std::uint64_t writes) {
  return Refresh(databases_[database], Stamp{writes, dataVersion}, [&]() -> std::optional<CEOIDINFO> {
    const std::optional<DatabaseRow> row = tables_.FindDatabase(database);
    if (!row) return std::nullopt;
    CEOIDINFO info;
    std::memset(&info, 0, sizeof info);
    FillDatabaseInfo(*row, info);
    return info;
  });
}

const std::optional<DatabaseRow>& Connection::DatabaseByName(WideStringView name, std::int64_t dataVersion,
                                                             std::uint64_t writes) {
  auto found = std::find_if(databasesByName_.begin(), databasesByName_.end(),
                            [&](const auto& entry) { return entry.first == name; });
  if (found == databasesByName_.end()) {
    if (databasesByName_.size() >= kKeptNames) databasesByName_.erase(databasesByName_.begin());
    databasesByName_.emplace_back(WideString(name), Cached<std::optional<DatabaseRow>>{});
    found = std::prev(databasesByName_.end());
  }
  return Refresh(found->second, Stamp{writes, dataVersion}, [&] { return tables_.FindDatabaseByName(name); });
}

Connection::KeptPasses& Connection::KeptFor(CEOID database, Stamp now) {
  // A search worker seeks in one database; a thread that moves on to another
  // lets the records of the last one go.
  if (kept_.size() != 1 || kept_.begin()->first != database) {
    if (std::erase_if(kept_, [&](const auto& entry) { return entry.first != database; }) != 0) ++keptGeneration_;
  }
  KeptPasses& passes = kept_.size() == 1 ? kept_.begin()->second : kept_[database];
  if (passes.stamp != now) {
    passes = KeptPasses();
    passes.stamp = now;
    ++keptGeneration_;
  }
  return passes;
}

void Connection::ForgetKept() {
  kept_.clear();
  refused_ = Refused();
  ++keptGeneration_;
}

std::span<const BYTE> Connection::KeepInCurrent(KeptPasses& passes, RecordView record) {
  // The first record of a pass reserves its room, which may move the block.
  if (passes.current.records.empty() || !passes.current.records.HasRoomFor(record.encoded.size()))
    ++keptGeneration_;
  return passes.current.Add(record);
}

std::span<const BYTE> Connection::KeptPass::Add(RecordView record) {
  // The first record of a pass reserves the pass's room at once, so that the
  // block never moves and copies what it holds while the pass fills it.
  if (records.empty()) records.reserve(kKeptPassBytes / 128, kKeptPassBytes);
  index.emplace(record.oid, records.size());
  records.Add(record.oid, record.encoded);
  return records[records.size() - 1].encoded;
}

void Connection::KeptPass::clear() {
  records.clear();
  index.clear();
}

std::optional<std::span<const BYTE>> Connection::Kept(CEOID database, CEOID record, std::int64_t dataVersion,
                                                      std::uint64_t writes) {
  KeptPasses& passes = KeptFor(database, Stamp{writes, dataVersion});
  if (record < passes.lastSought) {
    std::swap(passes.previous, passes.current);
    passes.current.clear();
    ++keptGeneration_;
  }
  passes.lastSought = record;
  if (auto found = passes.current.index.find(record); found != passes.current.index.end())
    return passes.current.records[found->second].encoded;
  auto found = passes.previous.index.find(record);
  if (found == passes.previous.index.end()) {
    if (refused_.record == record && refused_.database == database && refused_.stamp == passes.stamp)
      return std::span<const BYTE>(refused_.bytes);
    return std::nullopt;
  }
  // Moved on into the current pass; its bytes in the previous one go when that pass does.
  const RecordView kept = passes.previous.records[found->second];
  passes.previous.index.erase(found);
  return KeepInCurrent(passes, kept);
}

bool Connection::Keep(CEOID database, RecordView record, std::int64_t dataVersion, std::uint64_t writes) {
  KeptPasses& passes = KeptFor(database, Stamp{writes, dataVersion});
  if (passes.current.records.Bytes() + record.encoded.size() > kKeptPassBytes) {
    refused_.stamp = passes.stamp;
    refused_.database = database;
    refused_.record = record.oid;
    refused_.bytes.assign(record.encoded.begin(), record.encoded.end());
    ++keptGeneration_;
    return false;
  }
  if (!passes.current.index.contains(record.oid)) KeepInCurrent(passes, record);
  return true;
}

Store::Store(const std::filesystem::path& storeFile) : file(storeFile), serial(NextSerial()) {}

Connection& Store::Writer() {
  if (!writer) writer = std::make_unique<Connection>(file, StoreTables::Role::Writer);
  return *writer;
}

namespace {

// One reading connection per thread, for the store it used last: a thread
// works on one device at a time, and a switch of device opens a new one.
struct ThreadReader {
  std::uint64_t store = 0;
  std::unique_ptr<Connection> connection;
};
[[gnu::tls_model("initial-exec")]] thread_local ThreadReader threadReader;

}  // namespace

Connection* Store::ReaderOfThisThread() {
  if (batchOpen.load(std::memory_order_acquire)) return nullptr;
  if (threadReader.store != serial || !threadReader.connection) {
    threadReader.connection.reset();
    threadReader.connection = std::make_unique<Connection>(file, StoreTables::Role::Reader);
    threadReader.store = serial;
  }
  return threadReader.connection.get();
}

Connection* Store::OpenReaderOfThisThread() {
  return threadReader.store == serial ? threadReader.connection.get() : nullptr;
}

const std::shared_ptr<Store>& CurrentStore() {
  // Every record count asks for the store, from several workers at once: each
  // thread keeps the answer while the device folder stays the same.
  struct Kept {
    std::uint64_t generation = 0;
    std::shared_ptr<Store> store;
  };
  [[gnu::tls_model("initial-exec")]] thread_local Kept kept;
  const std::uint64_t generation = DeviceFolderGeneration();
  if (kept.store && kept.generation == generation) return kept.store;
  kept = Kept{generation, SharedCurrentStore()};
  return kept.store;
}

std::shared_ptr<Store> SharedCurrentStore() {
  // Never destroyed: threads still running at exit may use the store.
  struct Current {
    std::mutex mutex;
    std::string folder;  // the device folder of the store
    std::shared_ptr<Store> store;
  };
  static Current* current = new Current;
  std::lock_guard lock(current->mutex);
  // Called for every lookup of a record, so the usual case only compares the folder's name.
  const std::filesystem::path& folder = DeviceFolder();
  if (!current->store || current->folder != folder.native()) {
    current->store = std::make_shared<Store>(folder / "objectstore.db");
    current->folder = folder.native();
  }
  return current->store;
}

bool DatabaseObject::WindowCurrent(const Connection& connection, std::int64_t dataVersion) const {
  return WindowFrom(connection) && windowDataVersion_ == dataVersion;
}

std::optional<RecordView> DatabaseObject::KeptInPlace(const Connection& connection) {
  if (inPlace_ && static_cast<std::int64_t>(inPlace_->oid) == cursor_ &&
      inPlaceGeneration_ == connection.keptGeneration() && WindowFrom(connection)) {
    return inPlace_;
  }
  return std::nullopt;
}

std::optional<RecordView> DatabaseObject::CurrentFromStore(Connection& connection) {
  if (auto kept = KeptInPlace(connection)) return kept;
  inPlace_.reset();
  if (!WindowFrom(connection) || !WindowCovers(cursor_)) {
    Refill(connection);
  }
  auto record = InWindow();
  if (!record && windowDataVersion_ != connection.tables().database().DataVersion()) {
    Refill(connection);
    record = InWindow();
  }
  return record;
}

void DatabaseObject::SeekTo(Connection& connection, CEOID record, CEOID previous, std::int64_t dataVersion,
                            bool readAhead) {
  cursor_ = record;
  const bool current = WindowCurrent(connection, dataVersion);
  // The last record the handle holds, in place or in its window.
  const CEOID last = inPlace_ ? inPlace_->oid : window_.empty() ? 0 : window_.back();
  inPlace_.reset();
  if (current && WindowCovers(cursor_)) {
    // A seek by id into a window read ahead keeps the record, as a jump does,
    // so that the next pass over the same hits (the rows of the find) reads
    // none of them from the store again.
    if (readAhead) KeepWindowRecord(connection, record, windowNext_);
    return;
  }
  // A current window is kept for a seek that reads nothing yet: a seek to the
  // beginning before a seek by id must not throw away the window the latter
  // lands in.
  if (current && !readAhead) return;
  const bool inOrder = current && previous != 0 && last == previous;
  window_.clear();
  windowToEnd_ = false;
  windowSize_ = inOrder ? std::min(windowSize_ * 2, kLargestWindow) : JumpWindow();
  windowWrites_ = std::numeric_limits<std::uint64_t>::max();
  if (!readAhead) return;
  // The one record, when it is kept from an earlier pass or from the scan that
  // found it: seeks that go on in order (the rows of a find whose every record
  // is a hit) take the kept records as jumps do, and read on from the store
  // only past them.
  const std::uint64_t writes = store_->writes.load(std::memory_order_acquire);
  if (const auto kept = connection.Kept(database_, record, dataVersion, writes)) {
    window_.clear();
    TakeWindow(connection, dataVersion, writes, false);
    inPlace_ = RecordView{record, *kept};
    inPlaceGeneration_ = connection.keptGeneration();
    return;
  }
  FetchWindow(connection, dataVersion);
  // The record read is kept, like every record a seek by id lands on: the
  // next pass over the same hits, or another handle seeking the same record
  // right after (an appointment's row reads its first occurrence so), then
  // reads none of them from the store.
  if (!window_.empty() && window_.front() == record && windowWrites_ == writes) {
    connection.Keep(database_, window_[0], dataVersion, writes);
  }
}

bool DatabaseObject::KeepFromWindow(Connection& connection, CEOID record) {
  if (!WindowCurrent(connection, windowDataVersion_)) return true;
  // The record was read last, right before the window's next record.
  return KeepWindowRecord(connection, record, windowNext_ > 0 ? windowNext_ - 1 : 0);
}

bool DatabaseObject::KeepWindowRecord(Connection& connection, CEOID record, std::size_t hint) {
  const std::size_t at = window_.FirstAtLeast(record, hint);
  if (at < window_.size() && window_[at].oid == record)
    return connection.Keep(database_, window_[at], windowDataVersion_, windowWrites_);
  return true;
}

std::int64_t DatabaseObject::JumpWindow() const {
  if (idStride_ <= 0 || idStride_ > kDenseStride) return kFirstWindow;
  return std::min(idStride_ * kStridesAhead, kLargestWindow);
}

bool DatabaseObject::WindowCovers(std::int64_t at) const {
  if (at < windowFirst_) return false;
  return windowToEnd_ || (!window_.empty() && at <= static_cast<std::int64_t>(window_.back()));
}

std::optional<RecordView> DatabaseObject::InWindow() {
  const std::size_t at = window_.FirstAtLeast(cursor_, windowNext_);
  if (at == window_.size()) return std::nullopt;
  windowNext_ = at + 1;
  return window_[at];
}

void DatabaseObject::Refill(Connection& connection) {
  if (!window_.empty() && cursor_ > static_cast<std::int64_t>(window_.back())) windowSize_ = std::min(windowSize_ * 2, kLargestWindow);
  auto& database = connection.tables().database();
  // The version is taken in the same snapshot as the records, so a commit
  // landing in between is never mistaken for one already seen.
  database.Read([&] { FetchWindow(connection, database.DataVersion()); });
}

void DatabaseObject::FetchWindow(Connection& connection, std::int64_t dataVersion) {
  // The write count is taken before the records, so a write landing in
  // between makes the window stale rather than passing for seen.
  const std::uint64_t writes = store_->writes.load(std::memory_order_acquire);
  window_.clear();
  inPlace_.reset();
  bool toEnd = true;
  if (const auto& range = connection.IdRange(database_, dataVersion, writes)) {
    bool cutShort = false;
    try {
      connection.tables().RecordsBetween(database_, cursor_, range->second, windowSize_, window_);
    } catch (const sqlite::SqliteError&) {
      // A damaged page ends the window at the last record read before it: those
      // records are whole, and only a read that starts in the damage fails.
      if (window_.empty()) throw;
      cutShort = true;
    }
    toEnd = !cutShort && (static_cast<std::int64_t>(window_.size()) < windowSize_ ||
                          (!window_.empty() && window_.back() == range->second));
    FollowPass(connection, range->first, dataVersion, writes, toEnd);
  }
  TakeWindow(connection, dataVersion, writes, toEnd);
}

void DatabaseObject::FollowPass(Connection& connection, CEOID firstRecord, std::int64_t dataVersion,
                                std::uint64_t writes, bool toEnd) {
  const bool starts = cursor_ <= static_cast<std::int64_t>(firstRecord);
  // A window goes on from the last id seen when it starts right after it:
  // there is no record in between.
  const bool goesOn = !passIds_.empty() && passConnection_ == connection.serial() && passWrites_ == writes &&
                      passDataVersion_ == dataVersion && cursor_ == static_cast<std::int64_t>(passIds_.back()) + 1;
  if ((!starts && !goesOn) || connection.KnownRecordIds(database_, dataVersion, writes)) {
    passIds_.clear();
    return;
  }
  if (starts) {
    passIds_.clear();
    passConnection_ = connection.serial();
    passWrites_ = writes;
    passDataVersion_ = dataVersion;
  }
  for (std::size_t i = 0; i < window_.size(); ++i) passIds_.push_back(window_[i].oid);
  if (toEnd) {
    connection.OfferRecordIds(database_, std::move(passIds_), dataVersion, writes);
    passIds_.clear();
  }
}

void DatabaseObject::TakeWindow(const Connection& connection, std::int64_t dataVersion, std::uint64_t writes,
                                bool toEnd) {
  windowNext_ = 0;
  windowWrites_ = writes;
  windowDataVersion_ = dataVersion;
  windowConnection_ = connection.serial();
  windowFirst_ = cursor_;
  windowToEnd_ = toEnd;
}

}  // namespace quorix::objectstore
