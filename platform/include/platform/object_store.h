// The object store's property databases (appointments, contacts, tasks,
// categories), kept in the device folder's objectstore.db. The find tool only
// opens, seeks and reads; creating databases and writing or deleting records
// is for the device tool and tests.
//
// A database is a list of records with 32-bit object ids; a record is a list of
// property values kept in the order they were written. A database holds at most
// 65,535 records.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "platform/types.h"

// ---- property values -------------------------------------------------------
constexpr WORD CEVT_I2 = 2;
constexpr WORD CEVT_UI2 = 18;
constexpr WORD CEVT_I4 = 3;
constexpr WORD CEVT_UI4 = 19;
constexpr WORD CEVT_LPWSTR = 31;
constexpr WORD CEVT_FILETIME = 64;
constexpr WORD CEVT_BLOB = 65;
constexpr WORD CEVT_BOOL = 11;
constexpr WORD CEVT_R8 = 5;

constexpr CEPROPID MakePropertyId(WORD number, WORD type) { return (static_cast<CEPROPID>(number) << 16) | type; }
constexpr WORD TypeFromPropertyId(CEPROPID id) { return static_cast<WORD>(id & 0xFFFF); }

struct CEBLOB {
  DWORD dwCount;
  BYTE* lpb;
};

union CEVALUNION {
  SHORT iVal;
  USHORT uiVal;
  LONG lVal;
  ULONG ulVal;
  FILETIME filetime;
  LPWSTR lpwstr;
  CEBLOB blob;
  BOOL boolVal;
  double dblVal;
};

constexpr WORD CEDB_PROPNOTFOUND = 0x0100;
constexpr WORD CEDB_PROPDELETE = 0x0200;

struct CEPROPVAL {
  CEPROPID propid;
  WORD wLenData;
  WORD wFlags;
  CEVALUNION val;
};

// ---- databases ---------------------------------------------------------------
constexpr DWORD CEDB_AUTOINCREMENT = 0x00000001;
constexpr DWORD CEDB_ALLOWREALLOC = 0x00000001;

constexpr DWORD CEDB_SEEK_CEOID = 0x00000001;
constexpr DWORD CEDB_SEEK_BEGINNING = 0x00000002;
constexpr DWORD CEDB_SEEK_END = 0x00000004;
constexpr DWORD CEDB_SEEK_CURRENT = 0x00000008;

constexpr DWORD CEDB_MAXDBASENAMELEN = 32;
constexpr DWORD CEDB_MAXSORTORDER = 4;

struct SORTORDERSPEC {
  CEPROPID propid;
  DWORD dwFlags;
};

struct CEDBASEINFO {
  DWORD dwFlags;
  WCHAR szDbaseName[CEDB_MAXDBASENAMELEN];
  DWORD dwDbaseType;
  WORD wNumRecords;
  WORD wNumSortOrder;
  DWORD dwSize;
  FILETIME ftLastModified;
  SORTORDERSPEC rgSortSpecs[CEDB_MAXSORTORDER];
};

// Which members of a CEDBASEINFO are valid.
constexpr DWORD CEDB_VALIDNAME = 0x0001;
constexpr DWORD CEDB_VALIDTYPE = 0x0002;
constexpr DWORD CEDB_VALIDSORTSPEC = 0x0004;
constexpr DWORD CEDB_VALIDMODTIME = 0x0008;

// Creating a database whose name is taken.
constexpr DWORD ERROR_DUP_NAME = 52;

struct CERECORDINFO {
  CEOID oidParent;
};

constexpr WORD OBJTYPE_INVALID = 0;
constexpr WORD OBJTYPE_FILE = 1;
constexpr WORD OBJTYPE_DIRECTORY = 2;
constexpr WORD OBJTYPE_DATABASE = 3;
constexpr WORD OBJTYPE_RECORD = 4;

struct CEOIDINFO {
  WORD wObjType;
  WORD wPad;
  union {
    CEDBASEINFO infDatabase;
    CERECORDINFO infRecord;
  };
};

// Opens by name when *oid is 0 (and stores the database's id there), else by id.
// Returns INVALID_HANDLE_VALUE on failure. Close with CloseHandle.
HANDLE CeOpenDatabase(CEOID* oid, LPCWSTR name, CEPROPID sortProperty, DWORD flags, HWND notifyWindow);
// The object id of the record now current, or 0.
CEOID CeSeekDatabase(HANDLE database, DWORD seekType, DWORD value, DWORD* index);
// Reads the current record. With CEDB_ALLOWREALLOC and *buffer null the store
// allocates the buffer on the local heap (the caller frees it with LocalFree).
// With a null id list every property is returned. Returns the record's id, or 0.
CEOID CeReadRecordProps(HANDLE database, DWORD flags, WORD* propertyCount, CEPROPID* propertyIds, BYTE** buffer,
                        DWORD* bufferSize);
// As CeReadRecordProps for the listed ids; a too-small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and reports the size needed in *bufferSize.
CEOID CeReadRecordPropsEx(HANDLE database, DWORD flags, WORD* propertyCount, CEPROPID* propertyIds, BYTE** buffer,
                          DWORD* bufferSize, HANDLE heap);
BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info);

// Lists the databases of the store: those of the given type, or all for type 0.
// CeFindNextDatabase returns their object ids one by one in the order they were
// created, then 0 with ERROR_NO_MORE_ITEMS. Close with CloseHandle.
HANDLE CeFindFirstDatabase(DWORD databaseType);
CEOID CeFindNextDatabase(HANDLE enumeration);

// ---- for the device tool and tests -----------------------------------------
CEOID CeCreateDatabase(LPCWSTR name, DWORD type, WORD sortOrderCount, SORTORDERSPEC* sortOrders);
BOOL CeDeleteDatabase(CEOID database);
// Record id 0 adds a new record; otherwise the listed properties replace or join
// those of that record. Returns the record's id, or 0.
CEOID CeWriteRecordProps(HANDLE database, CEOID record, WORD propertyCount, CEPROPVAL* values);
BOOL CeDeleteRecord(HANDLE database, CEOID record);

namespace quorix {

// Keeps a record that the handle has just read (a scan that found it) for the
// seeks by id that follow on this thread, as a seek by id keeps the records it
// reads: seeking it while the database stays as it is then costs no statement
// and no page read, so the rows of a find are built without reading its hits'
// records again. Keeps at most a few MiB per pass; does nothing for a record
// the handle has not just read. False once a record was refused for want of
// room (or the handle is not an open database): a scan then offers no more,
// since the pass has no room for them either.
bool KeepReadRecordForSeeks(HANDLE database, CEOID record);

// Lets go of every record this thread keeps for its seeks (see
// KeepReadRecordForSeeks), a few MiB after a scan: a search worker whose find
// has posted its rows needs none of them again. A handle that was reading a
// kept record reads it from the store again.
void ForgetKeptRecords();

// One view of the object store for a stretch of work on one thread, such as
// one request of a search worker: while it lives, the thread's object store
// reads see the store as it was when it began, and no call pays a transaction
// or a check for other writers of its own; record counts and record positions
// looked up are kept for its life. A change committed meanwhile (by another
// thread or program) is seen by the next snapshot, or by calls after this one
// ends. Snapshots nest; the outermost one counts. The thread's own writes
// are not seen inside it, so it is meant for code that only reads; while a
// batch is open it changes nothing.
class ObjectStoreSnapshot {
 public:
  ObjectStoreSnapshot();
  ~ObjectStoreSnapshot();
  ObjectStoreSnapshot(const ObjectStoreSnapshot&) = delete;
  ObjectStoreSnapshot& operator=(const ObjectStoreSnapshot&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// For the device tool and data generators: while a batch lives, every object
// store write of this process joins one transaction, so that adding thousands
// of records costs one commit. Commit makes them all visible to other
// processes at once; a batch destroyed without Commit takes them all back. A
// write the store refuses (a full database, an unknown record) changes nothing
// and the batch goes on; a write that fails inside the store (disk full, I/O)
// spoils the batch, and Commit then fails and keeps nothing. Other processes
// cannot write the store while a batch is open.
class ObjectStoreBatch {
 public:
  ObjectStoreBatch();
  ~ObjectStoreBatch();
  ObjectStoreBatch(const ObjectStoreBatch&) = delete;
  ObjectStoreBatch& operator=(const ObjectStoreBatch&) = delete;

  // False (with the last error set) when the batch could not be started or
  // committed; the batch's writes are then gone.
  bool ok() const;
  bool Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorix
