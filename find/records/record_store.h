// Access to the PIM property databases (appointments, contacts, tasks): naming
// and opening them, counting, positioning on and reading records. The find tool
// only reads; it never writes, deletes or creates records.
//
// A missing database is a handle of 0 or INVALID_HANDLE_VALUE: every operation
// here reads nothing from it and reports nothing found.
//
// Example: read one record by id.
//   CEOID databaseId = 0;
//   DatabaseHandle contacts = OpenDatabase(DatabaseKind::Contacts, 0, false, &databaseId);
//   if (RecordCount(databaseId) != 0 && SeekRecord(contacts.get(), recordId)) {
//     CurrentRecord record = ReadCurrentRecord(contacts.get());
//     for (const CEPROPVAL& value : record.Values()) ...
//   }
#pragma once

#include <span>

#include "find/records/local_memory.h"
#include "platform/object_store.h"
#include "platform/unique_handle.h"

// The record databases, numbered as the search workers and ItemKind 1 to 3.
enum class DatabaseKind : int { Appointments = 1, Contacts = 2, Tasks = 3 };

inline constexpr LPCWSTR AppointmentsDatabaseName = u"Appointments Database";
inline constexpr LPCWSTR ContactsDatabaseName = u"Contacts Database";
inline constexpr LPCWSTR TasksDatabaseName = u"Tasks Database";
inline constexpr LPCWSTR CategoriesDatabaseName = u"\\Categories Database";

// The name of a record database; null for a kind other than 1 to 3.
LPCWSTR DatabaseName(DatabaseKind kind);

// True for the two values that stand for a database that is not open.
inline bool IsMissingDatabase(HANDLE database) { return database == nullptr || database == INVALID_HANDLE_VALUE; }

// Sole owner of an open database handle; closes it with CloseHandle. Holds
// INVALID_HANDLE_VALUE when the open failed.
class DatabaseHandle {
 public:
  DatabaseHandle() = default;
  explicit DatabaseHandle(HANDLE handle) : handle_(handle) {}
  // A moved-from handle is closed, like a failed open.
  DatabaseHandle(DatabaseHandle&& other) noexcept : handle_(other.Release()) {}
  DatabaseHandle& operator=(DatabaseHandle&& other) noexcept {
    if (this != &other) handle_ = UniqueHandle(other.Release());
    return *this;
  }

  HANDLE get() const { return handle_.Get(); }
  bool IsOpen() const { return handle_.Valid(); }
  HANDLE Release() { return handle_.Release(INVALID_HANDLE_VALUE); }
  void Close() { handle_.Reset(INVALID_HANDLE_VALUE); }

 private:
  UniqueHandle handle_{INVALID_HANDLE_VALUE};
};

// Opens the database of a kind and positions on its first record; the database's
// object id goes to *databaseId. A kind other than 1 to 3 fails at once without
// touching the store. On failure the handle holds INVALID_HANDLE_VALUE and
// *databaseId is left as it was. With autoAdvance every read moves on to the
// next record (CEDB_AUTOINCREMENT).
DatabaseHandle OpenDatabase(DatabaseKind kind, CEPROPID sortProperty, bool autoAdvance, CEOID* databaseId);
// The same for a database given by name.
DatabaseHandle OpenDatabaseByName(LPCWSTR name, CEPROPID sortProperty, bool autoAdvance, CEOID* databaseId);

// The database's record count (16-bit, as the store reports it); 0 when its
// information cannot be read.
WORD RecordCount(CEOID databaseId);

// What tells one state of a database from another: its record count and the
// time of its last change, which the store moves on with every write. Equal
// stamps read at two times mean that nothing was written in between.
struct DatabaseStamp {
  WORD records = 0;
  FILETIME lastModified{};

  bool operator==(const DatabaseStamp& other) const {
    return records == other.records && lastModified.dwLowDateTime == other.lastModified.dwLowDateTime &&
           lastModified.dwHighDateTime == other.lastModified.dwHighDateTime;
  }
};
// False when the database's information cannot be read.
bool ReadDatabaseStamp(CEOID databaseId, DatabaseStamp& stamp);

// Positions on a record by object id (first on the beginning, then by id). True
// only when the store lands on that very record.
bool SeekRecord(HANDLE database, CEOID recordId);

// One record read whole. Strings and blobs the values point at live in the
// buffer and go with it. A record read into again keeps its buffer when the
// next record fits, so a scan allocates only for the largest record it meets.
struct CurrentRecord {
  CEOID id = 0;
  WORD count = 0;
  LocalPtr<BYTE> buffer;
  DWORD size = 0;  // the bytes the store knows the buffer to hold

  explicit operator bool() const { return id != 0 && buffer != nullptr; }
  std::span<const CEPROPVAL> Values() const {
    return {reinterpret_cast<const CEPROPVAL*>(buffer.get()), *this ? count : std::size_t{0}};
  }
};

// Reads every property of the current record (the store sizes the buffer). A
// failed read, or one without a buffer, yields an empty CurrentRecord.
CurrentRecord ReadCurrentRecord(HANDLE database);
// The same into a record read before, whose buffer the store reuses, or grows
// when the record does not fit. False, and record empty (its buffer kept for
// the next read), when the read fails.
bool ReadCurrentRecordInto(HANDLE database, CurrentRecord& record);

// True when a value carries the store's not-found flag: its value is meaningless.
inline bool IsPropertyNotFound(const CEPROPVAL& value) { return (value.wFlags & CEDB_PROPNOTFOUND) != 0; }
