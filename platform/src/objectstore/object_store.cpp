// The object store calls over the device's objectstore.db (see
// objectstore/database_object.h for the handles and their read windows).
#include "platform/object_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/handle_table.h"
#include "objectstore/database_object.h"
#include "objectstore/property_codec.h"
#include "objectstore/store_tables.h"
#include "platform/heap.h"
#include "platform/wide_string.h"

namespace quorix::objectstore {
namespace {

// Runs one call, turning store failures into the platform's codes; failure
// returns onError.
template <class Result, class Body>
Result Guarded(Result onError, Body&& body) {
  // Only these two exceptions become error codes; anything else thrown by body passes through to
  // the caller. A body that returns normally leaves the last error as it set it, so it can report
  // its own failures through Fail.
  try {
    return body();
  } catch (const sqlite::SqliteError& error) {
    SetLastError(sqlite::TranslateSqliteError(error));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return onError;
}

// Hands result back so that a check can set the error and leave in one return statement. The type
// of result fixes the return type, which is why callers write CEOID{0} rather than a plain 0.
template <class Result>
Result Fail(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

// One read on an open database handle, under the handle's lock, through the
// connection that reads for this thread.
template <class Result, class Body>
Result ReadDatabase(HANDLE handle, Result onError, Body&& body) {
  // The lookup returns an owning pointer, so the object outlives this call even if the handle is
  // closed meanwhile. The handle's mutex is taken first and the store's, when WithReader needs it
  // during a batch, second; taking them the other way round elsewhere could deadlock.
  auto database = kernel::LookupHandleOf<DatabaseObject>(handle);
  if (!database) return Fail(ERROR_INVALID_HANDLE, onError);
  return Guarded(onError, [&] {
    std::lock_guard lock(database->mutex());
    return WithReader(database->store(), [&](Connection& connection) { return body(*database, connection); });
  });
}

// One write on an open database handle, under its store's lock.
template <class Result, class Body>
Result WriteDatabase(HANDLE handle, Result onError, Body&& body) {
  auto database = kernel::LookupHandleOf<DatabaseObject>(handle);
  if (!database) return Fail(ERROR_INVALID_HANDLE, onError);
  return Guarded(onError, [&] {
    Store& store = database->store();
    std::lock_guard lock(store.mutex);
    auto result = body(*database, store.Writer().tables());
    // Counted after the write: a window read meanwhile may have missed it.
    store.writes.fetch_add(1, std::memory_order_acq_rel);
    return result;
  });
}

// Hands a laid-out record to the caller: into the buffer given, or one grown
// or allocated for it with CEDB_ALLOWREALLOC. False (the last error set where
// the cause is the caller's buffer) when it cannot be handed over.
template <class Layout>
bool HandOver(const Layout& layout, DWORD flags, WORD* propertyCount, BYTE** buffer, DWORD* bufferSize) {
  if (layout.count() > std::numeric_limits<WORD>::max()) return Fail(ERROR_INVALID_DATA, false);
  const DWORD needed = layout.bytesNeeded();
  if (flags & CEDB_ALLOWREALLOC) {
    if (!*buffer) {
      auto* fresh = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
      if (!fresh) return false;
      *buffer = fresh;
      *bufferSize = needed;
    } else if (*bufferSize < needed || LocalSize(*buffer) < needed) {
      auto* grown = static_cast<BYTE*>(LocalReAlloc(*buffer, needed, LMEM_MOVEABLE));
      if (!grown) return false;
      *buffer = grown;
      *bufferSize = needed;
    }
  } else if (!*buffer || *bufferSize < needed) {
    *bufferSize = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER, false);
  }
  layout.Fill(*buffer);
  *propertyCount = static_cast<WORD>(layout.count());
  return true;
}

CEOID ReadRecord(HANDLE handle, DWORD flags, WORD* propertyCount, CEPROPID* propertyIds, BYTE** buffer, DWORD* bufferSize) {
  if (!propertyCount || !buffer || !bufferSize || (propertyIds && *propertyCount == 0)) {
    return Fail(ERROR_INVALID_PARAMETER, CEOID{0});
  }
  return ReadDatabase(handle, CEOID{0}, [&](DatabaseObject& database, Connection& connection) -> CEOID {
    const auto row = database.Current(connection);
    if (!row) return Fail(ERROR_NO_MORE_ITEMS, CEOID{0});
    if (propertyIds) {
      // The decoded values and the picks reuse this thread's storage.
      [[gnu::tls_model("initial-exec")]] thread_local std::vector<StoredProperty> stored;
      [[gnu::tls_model("initial-exec")]] thread_local std::vector<ReadLayout::Pick> picks;
      if (!DecodeRecordInto(row->encoded, stored)) return Fail(ERROR_INVALID_DATA, CEOID{0});
      const ReadLayout layout(stored, std::span<const CEPROPID>(propertyIds, *propertyCount), false, picks);
      if (!HandOver(layout, flags, propertyCount, buffer, bufferSize)) return CEOID{0};
    } else {
      // Every property, as a scan reads every record: laid out from the stored bytes.
      const WholeRecordLayout layout(row->encoded);
      if (!layout.valid()) return Fail(ERROR_INVALID_DATA, CEOID{0});
      if (!HandOver(layout, flags, propertyCount, buffer, bufferSize)) return CEOID{0};
    }
    const CEOID oid = row->oid;
    if (database.autoIncrement()) database.MovePast(oid);
    return oid;
  });
}

// Where a seek lands among the record ids in store order: the index of the
// record, or -1 when there is none. cursor is the handle's position, of which
// the current record is the first at or after it; a seek by id looks at
// idHint first.
std::int64_t SeekPosition(const std::vector<CEOID>& ids, DWORD seekType, DWORD value, std::int64_t cursor,
                          std::int64_t idHint) {
  const auto count = static_cast<std::int64_t>(ids.size());
  // The value is read as signed for moves relative to the position or the end: 0xFFFFFFFF becomes
  // -1. It is widened to 64 bits so that adding it to an index or negating it cannot overflow.
  const auto offset = static_cast<std::int64_t>(static_cast<LONG>(value));
  std::int64_t position = -1;
  switch (seekType) {
    case CEDB_SEEK_CEOID: {
      // A pass over hits that follow each other skips the binary search. After an id found at
      // index 4 the hint is 5, and if ids[5] is the value sought, that settles it. A wrong or
      // outdated hint costs one comparison, since the id itself is checked.
      if (idHint >= 0 && idHint < count && ids[static_cast<std::size_t>(idHint)] == value) {
        position = idHint;
        break;
      }
      // Needs the ids in ascending order, which store order gives. An id that is absent, perhaps
      // deleted, leaves position at -1 instead of landing on its neighbour.
      auto it = std::lower_bound(ids.begin(), ids.end(), value);
      if (it != ids.end() && *it == value) position = it - ids.begin();
      break;
    }
    case CEDB_SEEK_BEGINNING:
      // Taken as unsigned, unlike the offsets: 0xFFFFFFFF is index 4294967295, beyond the last
      // record, and so finds nothing.
      position = static_cast<std::int64_t>(value);
      break;
    case CEDB_SEEK_CURRENT: {
      // The cursor may name an id that no longer exists, so the search takes the first id not
      // below it. With ids 10, 12, 15 and cursor 11, the current record is 12 at index 1; an
      // offset of 1 gives 15, and an offset of -2 gives index -1, which is no record. With the
      // cursor past the last id there is no current record, and the seek fails whatever the
      // offset.
      auto current = std::lower_bound(ids.begin(), ids.end(), cursor,
                                      [](CEOID id, std::int64_t at) { return static_cast<std::int64_t>(id) < at; });
      if (current != ids.end()) position = (current - ids.begin()) + offset;
      break;
    }
    case CEDB_SEEK_END:
      // The sign of the offset is dropped, so 1 and -1 both mean one record before the last: with
      // three records, index 3 - 1 - 1 = 1.
      position = count - 1 - (offset < 0 ? -offset : offset);
      break;
  }
  // The one range check for all seek types; an empty database has count 0 and fails it every time.
  return position >= 0 && position < count ? position : -1;
}

}  // namespace
}  // namespace quorix::objectstore

using namespace quorix::objectstore;
namespace kernel = quorix::kernel;

HANDLE CeOpenDatabase(CEOID* oid, LPCWSTR name, CEPROPID, DWORD flags, HWND) {
  if (!oid || (*oid == 0 && WideLength(name) == 0)) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  return Guarded(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    auto store = CurrentStore();
    std::optional<DatabaseRow> row = WithReader(*store, [&](Connection& connection) {
      auto& tables = connection.tables();
      return tables.database().Read([&]() -> std::optional<DatabaseRow> {
        if (*oid) return tables.FindDatabase(*oid);
        const std::uint64_t writes = store->writes.load(std::memory_order_acquire);
        return connection.DatabaseByName(WideView(name), tables.database().DataVersion(), writes);
      });
    });
    if (!row) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *oid = row->oid;
    // The sort property is accepted, but records always come in the order they
    // were added, whatever sort orders the database declares.
    return kernel::RegisterHandle(std::make_shared<DatabaseObject>(store, row->oid, (flags & CEDB_AUTOINCREMENT) != 0));
  });
}

// Moves the handle's position and returns the id of the record there, or 0 with the last error
// set. A seek that finds nothing leaves the position and index as they were. The index is the
// record's place in store order, counted from 0, and may be null if not wanted.
CEOID CeSeekDatabase(HANDLE handle, DWORD seekType, DWORD value, DWORD* index) {
  return ReadDatabase(handle, CEOID{0}, [&](DatabaseObject& database, Connection& connection) -> CEOID {
    if (seekType != CEDB_SEEK_CEOID && seekType != CEDB_SEEK_BEGINNING && seekType != CEDB_SEEK_CURRENT &&
        seekType != CEDB_SEEK_END) {
      return Fail(ERROR_NOT_SUPPORTED, CEOID{0});
    }
    // One snapshot answers whether the store changed, finds the record and,
    // for a seek by id, reads the window that the read of the record will need.
    auto& sql = connection.tables().database();
    return sql.Read([&]() -> CEOID {
      // Taken before any ids are looked up, so that a write counted later makes the stamp on them
      // out of date and they are read again.
      const std::uint64_t writes = database.store().writes.load(std::memory_order_acquire);
      const std::int64_t dataVersion = sql.DataVersion();
      // The beginning is the first record: the ids of all records, which a
      // seek elsewhere needs, are read only once such a seek comes.
      const std::vector<CEOID>* known = connection.KnownRecordIds(database.database(), dataVersion, writes);
      // If the ids are already in memory, the general path below answers without a statement, so
      // this branch is only for when they are not. It passes 0 as the previous record because the
      // first has none.
      if (seekType == CEDB_SEEK_BEGINNING && value == 0 && !known) {
        const auto& range = connection.IdRange(database.database(), dataVersion, writes);
        if (!range) return Fail(ERROR_NOT_FOUND, CEOID{0});
        database.SeekTo(connection, range->first, 0, dataVersion, false);
        if (index) *index = 0;
        return range->first;
      }
      const std::vector<CEOID>& ids = known ? *known : connection.RecordIds(database.database(), dataVersion, writes);
      const std::int64_t position = SeekPosition(ids, seekType, value, database.position(), database.nextIdPosition());
      if (position < 0) return Fail(ERROR_NOT_FOUND, CEOID{0});
      // Only seeks by id feed the hint and the stride. Both are updated before SeekTo, so that it
      // sees the distance of this seek when it chooses how many records to read.
      if (seekType == CEDB_SEEK_CEOID) database.SoughtIdAt(position);
      const CEOID target = ids[static_cast<std::size_t>(position)];
      const CEOID previous = position > 0 ? ids[static_cast<std::size_t>(position - 1)] : 0;
      // Only a seek by id reads ahead. The other kinds just set the position and leave fetching to
      // the next read, so a run of seeks with no reads between them fetches no records.
      database.SeekTo(connection, target, previous, dataVersion, seekType == CEDB_SEEK_CEOID);
      if (index) *index = static_cast<DWORD>(position);
      return target;
    });
  });
}

bool quorix::KeepReadRecordForSeeks(HANDLE database, CEOID record) {
  return ReadDatabase(database, false, [&](DatabaseObject& object, Connection& connection) {
    return object.KeepFromWindow(connection, record);
  });
}

void quorix::ForgetKeptRecords() {
  Guarded(0, [] {
    if (Connection* reader = CurrentStore()->OpenReaderOfThisThread()) reader->ForgetKept();
    return 0;
  });
}

CEOID CeReadRecordProps(HANDLE database, DWORD flags, WORD* propertyCount, CEPROPID* propertyIds, BYTE** buffer,
                        DWORD* bufferSize) {
  return ReadRecord(database, flags, propertyCount, propertyIds, buffer, bufferSize);
}

CEOID CeReadRecordPropsEx(HANDLE database, DWORD flags, WORD* propertyCount, CEPROPID* propertyIds, BYTE** buffer,
                          DWORD* bufferSize, HANDLE) {
  // The heap argument names another heap for CEDB_ALLOWREALLOC; every buffer
  // here lives on the local heap.
  return ReadRecord(database, flags, propertyCount, propertyIds, buffer, bufferSize);
}

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info) {
  if (!oid || !info) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Guarded(FALSE, [&]() -> BOOL {
    // Asked for every record a keystroke tests again: no copy of the store's pointer.
    const auto& store = CurrentStore();
    return WithReader(*store, [&](Connection& connection) -> BOOL {
      auto& tables = connection.tables();
      return tables.database().Read([&]() -> BOOL {
        const std::uint64_t writes = store->writes.load(std::memory_order_acquire);
        if (const auto& filled = connection.DatabaseInfo(oid, tables.database().DataVersion(), writes)) {
          std::memcpy(info, &*filled, sizeof *info);
          return TRUE;
        }
        std::memset(info, 0, sizeof *info);
        if (auto parent = tables.ParentOf(oid)) {
          info->wObjType = OBJTYPE_RECORD;
          info->infRecord.oidParent = *parent;
          return TRUE;
        }
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
      });
    });
  });
}

namespace quorix::objectstore {
namespace {

// The matching ids as they stood when the enumeration began. Databases created later do not
// appear, and ones deleted later are still returned, so a caller must be ready for opening one to
// fail.
class DatabaseList : public kernel::KernelObject {
 public:
  explicit DatabaseList(std::vector<CEOID> ids) : ids_(std::move(ids)) {}
  // Returns 0 at the end and again on each later call, since next_ stops at the size.
  CEOID Next() { return next_ < ids_.size() ? ids_[next_++] : 0; }

 private:
  std::vector<CEOID> ids_;
  std::size_t next_ = 0;
};

}  // namespace
}  // namespace quorix::objectstore

HANDLE CeFindFirstDatabase(DWORD databaseType) {
  return Guarded(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    auto store = CurrentStore();
    std::vector<CEOID> ids;
    const auto rows = WithReader(*store, [&](Connection& connection) {
      auto& tables = connection.tables();
      return tables.database().Read([&] { return tables.AllDatabases(); });
    });
    for (const auto& row : rows) {
      // Type 0 matches every database. When nothing matches, the caller still gets a valid handle,
      // and the first CeFindNextDatabase on it reports ERROR_NO_MORE_ITEMS.
      if (databaseType == 0 || row.type == databaseType) ids.push_back(row.oid);
    }
    return kernel::RegisterHandle(std::make_shared<DatabaseList>(std::move(ids)));
  });
}

CEOID CeFindNextDatabase(HANDLE enumeration) {
  auto list = kernel::LookupHandleOf<DatabaseList>(enumeration);
  if (!list) return Fail(ERROR_INVALID_HANDLE, CEOID{0});
  const CEOID next = list->Next();
  return next ? next : Fail(ERROR_NO_MORE_ITEMS, CEOID{0});
}

CEOID CeCreateDatabase(LPCWSTR name, DWORD type, WORD sortOrderCount, SORTORDERSPEC* sortOrders) {
  const std::size_t length = WideLength(name);
  if (length == 0 || length >= CEDB_MAXDBASENAMELEN || sortOrderCount > CEDB_MAXSORTORDER || (sortOrderCount && !sortOrders)) {
    return Fail(ERROR_INVALID_PARAMETER, CEOID{0});
  }
  return Guarded(CEOID{0}, [&]() -> CEOID {
    auto store = CurrentStore();
    std::lock_guard lock(store->mutex);
    auto& tables = store->Writer().tables();
    DWORD error = ERROR_SUCCESS;
    CEOID made = tables.database().Write([&]() -> CEOID {
      if (tables.FindDatabaseByName(WideView(name))) {
        error = ERROR_DUP_NAME;
        return 0;
      }
      auto oid = tables.NextObjectId();
      if (!oid) {
        error = ERROR_DATABASE_FULL;
        return 0;
      }
      DatabaseRow row;
      row.oid = *oid;
      row.name = WideString(WideView(name));
      row.type = type;
      row.sortOrders.assign(sortOrders, sortOrders + sortOrderCount);
      tables.InsertDatabase(row);
      return *oid;
    });
    store->writes.fetch_add(1, std::memory_order_acq_rel);
    return made ? made : Fail(error, CEOID{0});
  });
}

BOOL CeDeleteDatabase(CEOID database) {
  return Guarded(FALSE, [&]() -> BOOL {
    auto store = CurrentStore();
    std::lock_guard lock(store->mutex);
    auto& tables = store->Writer().tables();
    bool deleted = tables.database().Write([&] {
      if (!tables.FindDatabase(database)) return false;
      tables.DeleteDatabase(database);
      return true;
    });
    store->writes.fetch_add(1, std::memory_order_acq_rel);
    return deleted ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
  });
}

CEOID CeWriteRecordProps(HANDLE handle, CEOID record, WORD propertyCount, CEPROPVAL* values) {
  if (propertyCount && !values) return Fail(ERROR_INVALID_PARAMETER, CEOID{0});
  const std::span<const CEPROPVAL> written(values, propertyCount);
  // The values are checked before the store's lock is taken, so a bad call neither holds up other
  // writers nor drops anyone's read window.
  if (!ValidateValues(written)) return Fail(ERROR_INVALID_PARAMETER, CEOID{0});
  return WriteDatabase(handle, CEOID{0}, [&](DatabaseObject& database, StoreTables& tables) -> CEOID {
    const CEOID db = database.database();
    DWORD error = ERROR_SUCCESS;
    CEOID result = tables.database().Write([&]() -> CEOID {
      // The handle may outlive its database, so its row is looked up on every write, in the same
      // transaction as the change.
      auto row = tables.FindDatabase(db);
      if (!row) {
        error = ERROR_INVALID_HANDLE;
        return 0;
      }
      if (record != 0) {
        auto existing = tables.FindRecord(db, record);
        if (!existing) {
          error = ERROR_INVALID_PARAMETER;
          return 0;
        }
        auto stored = DecodeRecord(existing->encoded);
        if (!stored) {
          error = ERROR_INVALID_DATA;
          return 0;
        }
        // An update merges the written values into the stored ones, so properties not mentioned
        // keep their values. The size of the old bytes goes along and the last argument says no
        // record is added; a new record below passes 0 and true.
        tables.PutRecord(db, record, MergeRecord(*stored, written), static_cast<std::int64_t>(existing->encoded.size()), false);
        return record;
      }
      // The limit applies to new records only: a full database still accepts updates.
      if (row->records >= kMaxRecords) {
        error = ERROR_DATABASE_FULL;
        return 0;
      }
      auto oid = tables.NextObjectId();
      if (!oid) {
        error = ERROR_DATABASE_FULL;
        return 0;
      }
      tables.PutRecord(db, *oid, MergeRecord({}, written), 0, true);
      return *oid;
    });
    return result ? result : Fail(error, CEOID{0});
  });
}

BOOL CeDeleteRecord(HANDLE handle, CEOID record) {
  return WriteDatabase(handle, FALSE, [&](DatabaseObject& database, StoreTables& tables) -> BOOL {
    const CEOID db = database.database();
    bool deleted = tables.database().Write([&] {
      auto existing = tables.FindRecord(db, record);
      if (!existing) return false;
      // The record was read first both to prove that it belongs to this database and to pass on
      // the size of the bytes being removed.
      tables.DeleteRecord(db, record, static_cast<std::int64_t>(existing->encoded.size()));
      return true;
    });
    return deleted ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
  });
}

// Holds the store itself, so that the batch ends on the store it began on even if the current
// store changes. The open flag is true from a successful start until Commit is called.
struct quorix::ObjectStoreBatch::State {
  std::shared_ptr<Store> store;
  bool open = false;
};

quorix::ObjectStoreBatch::ObjectStoreBatch() : state_(std::make_unique<State>()) {
  state_->open = Guarded(false, [&] {
    state_->store = CurrentStore();
    std::lock_guard lock(state_->store->mutex);
    state_->store->Writer().tables().database().BeginBatch();
    state_->store->batchOpen.store(true, std::memory_order_release);
    return true;
  });
}

quorix::ObjectStoreBatch::~ObjectStoreBatch() {
  if (state_->open) {
    std::lock_guard lock(state_->store->mutex);
    state_->store->Writer().tables().database().RollbackBatch();
    state_->store->batchOpen.store(false, std::memory_order_release);
    state_->store->writes.fetch_add(1, std::memory_order_acq_rel);
  }
}

// Also false once Commit has been called, so it tells whether the batch is open and not whether a
// commit worked.
bool quorix::ObjectStoreBatch::ok() const { return state_->open; }

bool quorix::ObjectStoreBatch::Commit() {
  if (!state_->open) return Fail(ERROR_INVALID_FUNCTION, false);
  state_->open = false;
  return Guarded(false, [&] {
    Store& store = *state_->store;
    std::lock_guard lock(store.mutex);
    store.batchOpen.store(false, std::memory_order_release);
    // Counted whether or not the commit holds: what was read in the batch is gone either way.
    struct CountWrite {
      Store& store;
      ~CountWrite() { store.writes.fetch_add(1, std::memory_order_acq_rel); }
    } count{store};
    store.Writer().tables().database().CommitBatch();
    return true;
  });
}

struct quorix::ObjectStoreSnapshot::State {
  std::shared_ptr<Store> store;
  bool open = false;
};

quorix::ObjectStoreSnapshot::ObjectStoreSnapshot() : state_(std::make_unique<State>()) {
  // A snapshot that cannot start leaves every call to make its own transaction.
  Guarded(false, [&] {
    state_->store = CurrentStore();
    // Null while a batch is open. No snapshot is begun then, since reads go through the writer's
    // connection, and the destructor has nothing to end.
    Connection* reader = state_->store->ReaderOfThisThread();
    if (!reader) return false;
    reader->tables().database().BeginSnapshot();
    state_->open = true;
    return true;
  });
}

// Must run on the thread that made the snapshot, because the connection is found again through the
// calling thread.
quorix::ObjectStoreSnapshot::~ObjectStoreSnapshot() {
  if (!state_->open) return;
  // The thread's connection to the store is gone if the thread has moved to
  // another device meanwhile; its transaction went with it.
  if (Connection* reader = state_->store->OpenReaderOfThisThread()) reader->tables().database().EndSnapshot();
}
