// Opening, counting, positioning on and reading the records of the property databases.
#include "find/records/record_store.h"

#include "platform/kernel.h"

// The switch has no default, so a kind cast from an int such as 0 or 4 drops through to the null
// that OpenDatabase tests before it opens anything.
LPCWSTR DatabaseName(DatabaseKind kind) {
  switch (kind) {
    case DatabaseKind::Appointments:
      return AppointmentsDatabaseName;
    case DatabaseKind::Contacts:
      return ContactsDatabaseName;
    case DatabaseKind::Tasks:
      return TasksDatabaseName;
  }
  return nullptr;
}

DatabaseHandle OpenDatabase(DatabaseKind kind, CEPROPID sortProperty, bool autoAdvance, CEOID* databaseId) {
  LPCWSTR name = DatabaseName(kind);
  if (!name) return DatabaseHandle();
  return OpenDatabaseByName(name, sortProperty, autoAdvance, databaseId);
}

DatabaseHandle OpenDatabaseByName(LPCWSTR name, CEPROPID sortProperty, bool autoAdvance, CEOID* databaseId) {
  // The id lands in a local first, so a failed open leaves the caller's *databaseId untouched.
  CEOID opened = 0;
  HANDLE handle = CeOpenDatabase(&opened, name, sortProperty, autoAdvance ? CEDB_AUTOINCREMENT : 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return DatabaseHandle();
  DatabaseHandle database(handle);
  DWORD index = 0;
  // The result is ignored: an empty database has no first record to land on, yet its open still
  // counts as a success.
  CeSeekDatabase(handle, CEDB_SEEK_BEGINNING, 0, &index);
  if (databaseId) *databaseId = opened;
  return database;
}

namespace {

bool ReadDatabaseInfo(CEOID databaseId, CEDBASEINFO& database) {
  CEOIDINFO info{};
  // The info is a union whose valid member depends on wObjType, so infDatabase may be read only
  // once the object is known to be a database.
  if (!CeOidGetInfo(databaseId, &info) || info.wObjType != OBJTYPE_DATABASE) return false;
  database = info.infDatabase;
  return true;
}

}  // namespace

WORD RecordCount(CEOID databaseId) {
  CEDBASEINFO database{};
  // An unreadable database and an empty one both give 0, and callers such as ScanDatabase stop at
  // either.
  return ReadDatabaseInfo(databaseId, database) ? database.wNumRecords : 0;
}

bool ReadDatabaseStamp(CEOID databaseId, DatabaseStamp& stamp) {
  CEDBASEINFO database{};
  // Without CEDB_VALIDMODTIME the modification time means nothing, and two stamps could compare
  // equal across a write.
  if (!ReadDatabaseInfo(databaseId, database) || (database.dwFlags & CEDB_VALIDMODTIME) == 0) return false;
  stamp = {database.wNumRecords, database.ftLastModified};
  return true;
}

bool SeekRecord(HANDLE database, CEOID recordId) {
  if (IsMissingDatabase(database)) return false;
  DWORD index = 0;
  CeSeekDatabase(database, CEDB_SEEK_BEGINNING, 0, &index);
  // A failed seek returns 0, so a recordId of 0 would equal that result and pass as found; it is
  // ruled out first.
  return recordId != 0 && CeSeekDatabase(database, CEDB_SEEK_CEOID, recordId, &index) == recordId;
}

CurrentRecord ReadCurrentRecord(HANDLE database) {
  CurrentRecord record;
  ReadCurrentRecordInto(database, record);
  return record;
}

bool ReadCurrentRecordInto(HANDLE database, CurrentRecord& record) {
  // Clearing id and count first makes Values() empty on every failure path, although the buffer
  // stays for the next read.
  record.id = 0;
  record.count = 0;
  if (IsMissingDatabase(database)) return false;
  WORD count = 0;
  // The store grows the block in place of the one handed in, or leaves it as it was.
  BYTE* buffer = record.buffer.release();
  DWORD size = buffer ? record.size : 0;
  const CEOID id = CeReadRecordProps(database, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
  // Ownership is taken back before the result is tested, so a failed read neither leaks the block
  // nor leaves a stale pointer to one the store has moved.
  record.buffer.reset(buffer);
  record.size = buffer ? size : 0;
  if (id == 0 || !buffer) return false;
  record.id = id;
  record.count = count;
  return true;
}
