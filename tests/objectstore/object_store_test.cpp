// The object store on a real objectstore.db: databases by name and id, read
// order with auto-increment, seeks, the two ways of reading (store-allocated
// and caller buffer), not-found flags, record counts and the record limit.
#include "platform/object_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/kernel.h"
#include "temp_device.h"

namespace {

constexpr CEPROPID kSubject = MakePropertyId(0x0037, CEVT_LPWSTR);
constexpr CEPROPID kNotes = MakePropertyId(0x0017, CEVT_BLOB);
constexpr CEPROPID kStart = MakePropertyId(0x420D, CEVT_FILETIME);
constexpr CEPROPID kAllDay = MakePropertyId(0x4215, CEVT_I4);
constexpr CEPROPID kRepeats = MakePropertyId(0x4223, CEVT_I2);
constexpr CEPROPID kCategoryNumber = MakePropertyId(0x4002, CEVT_I2);
constexpr CEPROPID kCategoryName = MakePropertyId(0x4001, CEVT_LPWSTR);
constexpr CEPROPID kUnsigned = MakePropertyId(0x5000, CEVT_UI2);

// Property values for a write; keeps the strings and bytes they point at alive.
class Values {
 public:
  Values& Text(CEPROPID id, std::u16string text) {
    texts_.push_back(std::make_unique<std::u16string>(std::move(text)));
    CEPROPVAL v{};
    v.propid = id;
    v.val.lpwstr = texts_.back()->data();
    values_.push_back(v);
    return *this;
  }
  Values& Blob(CEPROPID id, std::vector<BYTE> bytes) {
    blobs_.push_back(std::make_unique<std::vector<BYTE>>(std::move(bytes)));
    CEPROPVAL v{};
    v.propid = id;
    v.val.blob.dwCount = static_cast<DWORD>(blobs_.back()->size());
    v.val.blob.lpb = blobs_.back()->data();
    values_.push_back(v);
    return *this;
  }
  Values& I2(CEPROPID id, SHORT value) {
    CEPROPVAL v{};
    v.propid = id;
    v.val.iVal = value;
    values_.push_back(v);
    return *this;
  }
  Values& I4(CEPROPID id, LONG value) {
    CEPROPVAL v{};
    v.propid = id;
    v.val.lVal = value;
    values_.push_back(v);
    return *this;
  }
  Values& Time(CEPROPID id, DWORD low, DWORD high) {
    CEPROPVAL v{};
    v.propid = id;
    v.val.filetime = FILETIME{low, high};
    values_.push_back(v);
    return *this;
  }
  Values& Delete(CEPROPID id) {
    CEPROPVAL v{};
    v.propid = id;
    v.wFlags = CEDB_PROPDELETE;
    values_.push_back(v);
    return *this;
  }
  WORD count() const { return static_cast<WORD>(values_.size()); }
  CEPROPVAL* data() { return values_.data(); }

 private:
  std::vector<CEPROPVAL> values_;
  std::vector<std::unique_ptr<std::u16string>> texts_;
  std::vector<std::unique_ptr<std::vector<BYTE>>> blobs_;
};

// An open database handle, closed at the end of the test.
class OpenDatabase {
 public:
  OpenDatabase(LPCWSTR name, DWORD flags) : handle_(CeOpenDatabase(&oid_, name, 0, flags, nullptr)) {}
  ~OpenDatabase() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  CEOID oid() const { return oid_; }

 private:
  CEOID oid_ = 0;
  HANDLE handle_;
};

// The store-allocated read of the current record: its id and values.
struct FullRead {
  CEOID oid = 0;
  std::vector<CEPROPVAL> values;
  std::vector<std::u16string> texts;  // per value, the string when it is one
};

FullRead ReadAll(HANDLE db) {
  FullRead result;
  WORD count = 0;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  result.oid = CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
  if (result.oid) {
    EXPECT_NE(buffer, nullptr);
    auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
    for (WORD i = 0; i < count; ++i) {
      result.values.push_back(values[i]);
      result.texts.push_back(TypeFromPropertyId(values[i].propid) == CEVT_LPWSTR ? std::u16string(values[i].val.lpwstr)
                                                                                 : std::u16string());
    }
    // Pointers into the buffer are not used after this; blobs are compared by the tests that need them.
  }
  EXPECT_EQ(LocalFree(buffer), nullptr);
  return result;
}

std::u16string Subject(int i) { return u"Record " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"-" +
                                  std::u16string(1, static_cast<char16_t>(u'0' + i % 10)); }

class ObjectStoreTest : public ::testing::Test {
 protected:
  CEOID Create(LPCWSTR name, DWORD type = 0) { return CeCreateDatabase(name, type, 0, nullptr); }
  CEOID Write(HANDLE db, Values& values, CEOID record = 0) { return CeWriteRecordProps(db, record, values.count(), values.data()); }
  static WORD RecordCount(CEOID database) {
    CEOIDINFO info{};
    if (!CeOidGetInfo(database, &info)) return 0xFFFF;
    EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
    return info.infDatabase.wNumRecords;
  }

  quorix::testing::TempDevice device_;
};

TEST_F(ObjectStoreTest, CreateAndOpenByNameAndById) {
  const CEOID contacts = Create(u"Contacts Database", 24);
  ASSERT_NE(contacts, 0u);
  SetLastError(0);
  EXPECT_EQ(Create(u"contacts DATABASE"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DUP_NAME);
  EXPECT_EQ(Create(std::u16string(32, u'n').c_str()), 0u);  // names hold at most 31 units
  EXPECT_NE(Create(std::u16string(31, u'n').c_str()), 0u);

  OpenDatabase byName(u"Contacts Database", 0);
  ASSERT_NE(byName.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(byName.oid(), contacts);

  CEOID oid = contacts;
  HANDLE byId = CeOpenDatabase(&oid, nullptr, 0, 0, nullptr);
  ASSERT_NE(byId, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(byId));

  CEOID missing = 0;
  SetLastError(0);
  EXPECT_EQ(CeOpenDatabase(&missing, u"Tasks Database", 0, CEDB_AUTOINCREMENT, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, 0u);

  CEOIDINFO info{};
  ASSERT_TRUE(CeOidGetInfo(contacts, &info));
  EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
  EXPECT_EQ(std::u16string(info.infDatabase.szDbaseName), u"Contacts Database");
  EXPECT_EQ(info.infDatabase.dwDbaseType, 24u);
  EXPECT_EQ(info.infDatabase.wNumRecords, 0u);
}

TEST_F(ObjectStoreTest, AutoIncrementReadsEveryRecordInTheOrderAdded) {
  // More records than one read window holds, so the windows' seams are crossed;
  // another database's records are written in between and after, so its ids
  // lie among these.
  constexpr int kRecords = 3000;
  ASSERT_NE(Create(u"Tasks Database"), 0u);
  ASSERT_NE(Create(u"Contacts Database"), 0u);
  OpenDatabase writer(u"Tasks Database", 0);
  OpenDatabase otherWriter(u"Contacts Database", 0);
  std::vector<CEOID> ids, otherIds;
  for (int i = 0; i < kRecords; ++i) {
    Values v;
    v.Text(kSubject, Subject(i)).I4(kAllDay, i);
    ids.push_back(Write(writer.get(), v));
    ASSERT_NE(ids.back(), 0u);
    if (i % 3 == 0) {
      Values other;
      other.Text(kSubject, u"other").I4(kAllDay, -i);
      otherIds.push_back(Write(otherWriter.get(), other));
    }
  }
  for (int i = 0; i < 2000; ++i) {
    Values other;
    other.Text(kSubject, u"other").I4(kAllDay, -i);
    otherIds.push_back(Write(otherWriter.get(), other));
  }
  // Rewriting an early record keeps its place.
  Values change;
  change.Text(kSubject, u"changed");
  ASSERT_EQ(Write(writer.get(), change, ids[5]), ids[5]);
  EXPECT_EQ(RecordCount(writer.oid()), kRecords);

  OpenDatabase reader(u"tasks database", CEDB_AUTOINCREMENT);
  ASSERT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 0, nullptr), ids[0]);
  for (int i = 0; i < kRecords; ++i) {
    FullRead read = ReadAll(reader.get());
    ASSERT_EQ(read.oid, ids[i]) << i;
    ASSERT_EQ(read.values.size(), 2u);
    EXPECT_EQ(read.texts[0], i == 5 ? u"changed" : Subject(i));
    EXPECT_EQ(read.values[1].val.lVal, i);
  }
  SetLastError(0);
  EXPECT_EQ(ReadAll(reader.get()).oid, 0u);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

  // Seeks after the read to the end find the records by position and by id.
  DWORD index = 0;
  EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 1234, &index), ids[1234]);
  EXPECT_EQ(index, 1234u);
  EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_END, 0, &index), ids.back());
  EXPECT_EQ(index, static_cast<DWORD>(kRecords - 1));
  EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_CEOID, ids[2999], &index), ids[2999]);
  EXPECT_EQ(index, 2999u);
  EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_CEOID, otherIds[0], &index), 0u);

  OpenDatabase otherReader(u"Contacts Database", CEDB_AUTOINCREMENT);
  ASSERT_EQ(CeSeekDatabase(otherReader.get(), CEDB_SEEK_BEGINNING, 0, nullptr), otherIds[0]);
  for (CEOID id : otherIds) ASSERT_EQ(ReadAll(otherReader.get()).oid, id);
  EXPECT_EQ(ReadAll(otherReader.get()).oid, 0u);

  // Without auto-increment the position stays on the record read.
  OpenDatabase still(u"Tasks Database", 0);
  EXPECT_EQ(ReadAll(still.get()).oid, ids[0]);
  EXPECT_EQ(ReadAll(still.get()).oid, ids[0]);
}

// Runs statements on a store file that the layer does not have open.
void ExecOnFile(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

int PageSizeOf(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int pageSize = 0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA page_size", [](void* out, int, char** values, char**) {
      *static_cast<int*>(out) = std::atoi(values[0]);
      return 0;
    }, &pageSize, nullptr);
  }
  sqlite3_close(db);
  return pageSize;
}

// New stores are made with large pages, which a scan reads in fewer calls; a
// store made with SQLite's default pages (as every store made before was) is
// read as it always was.
TEST_F(ObjectStoreTest, AStoreWithPagesOfAnotherSizeReadsTheSame) {
  constexpr int kRecords = 2500;
  ASSERT_NE(Create(u"Tasks Database"), 0u);
  std::vector<CEOID> ids;
  {
    OpenDatabase writer(u"Tasks Database", 0);
    for (int i = 0; i < kRecords; ++i) {
      Values v;
      v.Text(kSubject, Subject(i)).I4(kAllDay, i);
      ids.push_back(Write(writer.get(), v));
    }
  }
  const auto file = device_.path() / "objectstore.db";
  EXPECT_EQ(PageSizeOf(file), 16384);

  // The same store with 4 KiB pages, on a device of its own.
  quorix::testing::TempDevice other(quorix::testing::TempDevice::Bare);
  std::filesystem::copy_file(file, other.path() / "objectstore.db");
  if (std::filesystem::exists(file.string() + "-wal")) {
    std::filesystem::copy_file(file.string() + "-wal", other.path() / "objectstore.db-wal");
  }
  const auto otherFile = other.path() / "objectstore.db";
  ExecOnFile(otherFile, "PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; VACUUM; PRAGMA journal_mode=WAL;");
  ASSERT_EQ(PageSizeOf(otherFile), 4096);

  OpenDatabase reader(u"Tasks Database", CEDB_AUTOINCREMENT);
  ASSERT_NE(reader.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(RecordCount(reader.oid()), kRecords);
  ASSERT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 0, nullptr), ids[0]);
  for (int i = 0; i < kRecords; ++i) {
    FullRead read = ReadAll(reader.get());
    ASSERT_EQ(read.oid, ids[i]) << i;
    EXPECT_EQ(read.texts[0], Subject(i));
    EXPECT_EQ(read.values[1].val.lVal, i);
  }
  // A record added now lands in the store as it is, pages and all.
  OpenDatabase writer(u"Tasks Database", 0);
  Values added;
  added.Text(kSubject, u"added");
  const CEOID addedId = Write(writer.get(), added);
  ASSERT_NE(addedId, 0u);
  ASSERT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_CEOID, addedId, nullptr), addedId);
  EXPECT_EQ(ReadAll(reader.get()).texts[0], u"added");
  EXPECT_EQ(PageSizeOf(otherFile), 4096);
}

// A reader that has read every record knows where each is; a change landing
// while it reads, at a seam between the records it fetched together or inside
// a run of them, is seen by the seeks after it all the same.
TEST_F(ObjectStoreTest, SeeksAfterAReadThatAChangeCutAcross) {
  constexpr int kRecords = 3000;
  ASSERT_NE(Create(u"Tasks Database"), 0u);
  OpenDatabase writer(u"Tasks Database", 0);
  std::vector<CEOID> live;
  for (int i = 0; i < kRecords; ++i) {
    Values v;
    v.Text(kSubject, Subject(i));
    live.push_back(Write(writer.get(), v));
  }
  OpenDatabase reader(u"Tasks Database", CEDB_AUTOINCREMENT);
  for (int split : {1, 3, 1023, 1500, 2047}) {
    SCOPED_TRACE(split);
    Values added;
    added.Text(kSubject, u"added");
    live.push_back(Write(writer.get(), added));
    ASSERT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 0, nullptr), live[0]);
    for (int i = 0; i < split; ++i) ASSERT_EQ(ReadAll(reader.get()).oid, live[i]);
    const CEOID deleted = live[0];
    ASSERT_TRUE(CeDeleteRecord(writer.get(), deleted));
    live.erase(live.begin());
    for (std::size_t i = static_cast<std::size_t>(split) - 1; i < live.size(); ++i) {
      ASSERT_EQ(ReadAll(reader.get()).oid, live[i]);
    }
    EXPECT_EQ(ReadAll(reader.get()).oid, 0u);

    DWORD index = 0;
    EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_CEOID, deleted, &index), 0u);
    EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_END, 0, &index), live.back());
    EXPECT_EQ(index, static_cast<DWORD>(live.size() - 1));
    EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 1000, &index), live[1000]);
    EXPECT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_CEOID, live[2000], &index), live[2000]);
    EXPECT_EQ(index, 2000u);
  }
}

TEST_F(ObjectStoreTest, SeekByIdAndFromTheBeginning) {
  ASSERT_NE(Create(u"Appointments Database"), 0u);
  ASSERT_NE(Create(u"Contacts Database"), 0u);
  OpenDatabase appointments(u"Appointments Database", CEDB_AUTOINCREMENT);
  OpenDatabase contacts(u"Contacts Database", 0);
  std::vector<CEOID> ids;
  for (int i = 0; i < 40; ++i) {
    Values v;
    v.Text(kSubject, Subject(i));
    ids.push_back(Write(appointments.get(), v));
  }
  Values c;
  c.Text(kSubject, u"a contact");
  const CEOID contact = Write(contacts.get(), c);

  // The lookup pair of every record read by id: beginning, then the id.
  for (int i : {17, 0, 39, 3}) {
    DWORD index = 0xFFFF;
    ASSERT_NE(CeSeekDatabase(appointments.get(), CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
    ASSERT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_CEOID, ids[i], &index), ids[i]);
    EXPECT_EQ(index, static_cast<DWORD>(i));
    FullRead read = ReadAll(appointments.get());
    EXPECT_EQ(read.oid, ids[i]);
    EXPECT_EQ(read.texts[0], Subject(i));
    // Auto-increment goes on from there.
    if (i + 1 < 40) {
      EXPECT_EQ(ReadAll(appointments.get()).oid, ids[i + 1]);
    }
  }
  DWORD index = 0;
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_BEGINNING, 7, &index), ids[7]);
  EXPECT_EQ(index, 7u);
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_CURRENT, 2, nullptr), ids[9]);
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_CURRENT, static_cast<DWORD>(-3), nullptr), ids[6]);
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_END, 0, nullptr), ids[39]);

  // A record of another database, a deleted record and no record at all are not found.
  for (CEOID bad : {contact, CEOID{0}, CEOID{12345}}) {
    EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_CEOID, bad, nullptr), 0u);
  }
  ASSERT_TRUE(CeDeleteRecord(appointments.get(), ids[20]));
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_CEOID, ids[20], nullptr), 0u);
  EXPECT_EQ(CeSeekDatabase(appointments.get(), CEDB_SEEK_BEGINNING, 40, nullptr), 0u);
}

TEST_F(ObjectStoreTest, StoreAllocatedReadKeepsTypesAndWrittenOrder) {
  ASSERT_NE(Create(u"Appointments Database"), 0u);
  OpenDatabase db(u"Appointments Database", 0);
  const std::vector<BYTE> notes = {0xFF, 0xFE, 'h', 0, 'i', 0};
  Values v;
  v.I2(kRepeats, -1).Text(kSubject, u"Dentist").Blob(kNotes, notes).Time(kStart, 0x89ABCDEF, 0x01D00000).I4(kAllDay, 1)
      .Text(kCategoryName, u"").I2(kUnsigned, -1).Blob(MakePropertyId(0x0016, CEVT_BLOB), {});
  const CEOID id = Write(db.get(), v);
  ASSERT_NE(id, 0u);

  WORD count = 0;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  ASSERT_EQ(CeReadRecordProps(db.get(), CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size), id);
  ASSERT_NE(buffer, nullptr);
  EXPECT_GE(LocalSize(buffer), size);
  ASSERT_EQ(count, 8);
  auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
  const CEPROPID order[] = {kRepeats, kSubject, kNotes, kStart, kAllDay, kCategoryName, kUnsigned, MakePropertyId(0x0016, CEVT_BLOB)};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(values[i].propid, order[i]) << i;
    EXPECT_EQ(values[i].wFlags, 0);
  }
  EXPECT_EQ(values[0].val.iVal, -1);
  EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"Dentist");
  ASSERT_EQ(values[2].val.blob.dwCount, notes.size());
  EXPECT_EQ(std::vector<BYTE>(values[2].val.blob.lpb, values[2].val.blob.lpb + notes.size()), notes);
  EXPECT_EQ(values[3].val.filetime.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(values[3].val.filetime.dwHighDateTime, 0x01D00000u);
  EXPECT_EQ(values[4].val.lVal, 1);
  EXPECT_EQ(std::u16string(values[5].val.lpwstr), u"");
  EXPECT_EQ(values[6].val.uiVal, 0xFFFF);
  EXPECT_EQ(values[7].val.blob.dwCount, 0u);
  // Everything the values point at lies inside the one buffer.
  for (int i : {1, 2, 5}) {
    auto* p = i == 2 ? values[i].val.blob.lpb : reinterpret_cast<BYTE*>(values[i].val.lpwstr);
    EXPECT_GE(p, buffer);
    EXPECT_LT(p, buffer + size);
  }
  EXPECT_EQ(LocalFree(buffer), nullptr);

  // A local-heap buffer the caller already has is grown to fit.
  BYTE* small = static_cast<BYTE*>(LocalAlloc(LPTR, 8));
  DWORD smallSize = 8;
  ASSERT_EQ(CeReadRecordProps(db.get(), CEDB_ALLOWREALLOC, &count, nullptr, &small, &smallSize), id);
  EXPECT_GE(smallSize, size);
  EXPECT_EQ(std::u16string(reinterpret_cast<CEPROPVAL*>(small)[1].val.lpwstr), u"Dentist");
  EXPECT_EQ(LocalFree(small), nullptr);
}

TEST_F(ObjectStoreTest, CallerBufferReadsReportTheSizeNeededAndFlagMissingIds) {
  ASSERT_NE(Create(u"\\Categories Database"), 0u);
  OpenDatabase db(u"\\Categories Database", CEDB_AUTOINCREMENT);
  Values first;
  first.Text(kCategoryName, u"Business").I2(kCategoryNumber, 3);
  Values nameOnly;
  nameOnly.Text(kCategoryName, u"Holiday");
  const CEOID a = Write(db.get(), first);
  const CEOID b = Write(db.get(), nameOnly);

  // Asked in an order other than the stored one: values come in the order asked.
  CEPROPID wanted[] = {kCategoryNumber, kCategoryName, kSubject};
  WORD count = 3;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  SetLastError(0);
  EXPECT_EQ(CeReadRecordPropsEx(db.get(), 0, &count, wanted, &buffer, &size, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const DWORD needed = size;
  ASSERT_GE(needed, 3 * sizeof(CEPROPVAL) + sizeof(u"Business"));

  std::vector<BYTE> tooSmall(needed - 1);
  buffer = tooSmall.data();
  size = needed - 1;
  SetLastError(0);
  EXPECT_EQ(CeReadRecordPropsEx(db.get(), 0, &count, wanted, &buffer, &size, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);

  // Failed reads did not move on: the next read is still the first record.
  alignas(CEPROPVAL) BYTE exact[512];
  ASSERT_LE(needed, sizeof exact);
  buffer = exact;
  size = needed;
  ASSERT_EQ(CeReadRecordPropsEx(db.get(), 0, &count, wanted, &buffer, &size, nullptr), a);
  ASSERT_EQ(count, 3);
  auto* values = reinterpret_cast<CEPROPVAL*>(exact);
  EXPECT_EQ(values[0].propid, kCategoryNumber);
  EXPECT_EQ(values[0].val.iVal, 3);
  EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"Business");
  EXPECT_EQ(values[2].propid, kSubject);
  EXPECT_EQ(values[2].wFlags, CEDB_PROPNOTFOUND);

  // The category reload's form: flags 0, a fixed 2048-byte buffer, two ids.
  alignas(CEPROPVAL) BYTE fixed[2048];
  buffer = fixed;
  size = sizeof fixed;
  CEPROPID two[] = {kCategoryName, kCategoryNumber};
  count = 2;
  ASSERT_EQ(CeReadRecordProps(db.get(), 0, &count, two, &buffer, &size), b);
  values = reinterpret_cast<CEPROPVAL*>(fixed);
  EXPECT_EQ(std::u16string(values[0].val.lpwstr), u"Holiday");
  EXPECT_EQ(values[1].propid, kCategoryNumber);
  EXPECT_EQ(values[1].wFlags, CEDB_PROPNOTFOUND);

  // A property stored with another type is another property.
  ASSERT_EQ(CeSeekDatabase(db.get(), CEDB_SEEK_CEOID, a, nullptr), a);
  CEPROPID otherType[] = {MakePropertyId(0x4002, CEVT_I4)};
  count = 1;
  size = sizeof fixed;
  ASSERT_EQ(CeReadRecordProps(db.get(), 0, &count, otherType, &buffer, &size), a);
  EXPECT_EQ(values[0].wFlags, CEDB_PROPNOTFOUND);
}

TEST_F(ObjectStoreTest, RewritingReplacesInPlaceAppendsAndDeletes) {
  ASSERT_NE(Create(u"Contacts Database"), 0u);
  OpenDatabase db(u"Contacts Database", 0);
  Values v;
  v.Text(kSubject, u"one").I4(kAllDay, 1).I2(kRepeats, 2);
  const CEOID id = Write(db.get(), v);
  Values change;
  change.I2(kRepeats, 9).Delete(kAllDay).Text(kCategoryName, u"new").Text(kSubject, u"two");
  ASSERT_EQ(Write(db.get(), change, id), id);
  FullRead read = ReadAll(db.get());
  ASSERT_EQ(read.values.size(), 3u);
  EXPECT_EQ(read.values[0].propid, kSubject);
  EXPECT_EQ(read.texts[0], u"two");
  EXPECT_EQ(read.values[1].propid, kRepeats);
  EXPECT_EQ(read.values[1].val.iVal, 9);
  EXPECT_EQ(read.values[2].propid, kCategoryName);
  EXPECT_EQ(read.texts[2], u"new");

  SetLastError(0);
  EXPECT_EQ(Write(db.get(), change, 424242), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CEPROPVAL bad{};
  bad.propid = MakePropertyId(1, 0x0099);
  EXPECT_EQ(CeWriteRecordProps(db.get(), 0, 1, &bad), 0u);
}

TEST_F(ObjectStoreTest, ObjectInformationDeletionAndClosedHandles) {
  const CEOID tasks = Create(u"Tasks Database");
  HANDLE db;
  {
    CEOID oid = 0;
    db = CeOpenDatabase(&oid, u"Tasks Database", 0, 0, nullptr);
  }
  ASSERT_NE(db, INVALID_HANDLE_VALUE);
  Values v;
  v.Text(kSubject, u"x");
  const CEOID r1 = Write(db, v);
  const CEOID r2 = Write(db, v);
  EXPECT_EQ(RecordCount(tasks), 2);
  CEOIDINFO info{};
  ASSERT_TRUE(CeOidGetInfo(r2, &info));
  EXPECT_EQ(info.wObjType, OBJTYPE_RECORD);
  EXPECT_EQ(info.infRecord.oidParent, tasks);

  // A reader positioned before a record that is deleted moves on to the next one.
  OpenDatabase reader(u"Tasks Database", CEDB_AUTOINCREMENT);
  ASSERT_TRUE(CeDeleteRecord(db, r1));
  EXPECT_EQ(RecordCount(tasks), 1);
  EXPECT_EQ(ReadAll(reader.get()).oid, r2);
  // A record added by another handle after the reader reached the end is seen next.
  const CEOID r3 = Write(db, v);
  EXPECT_EQ(ReadAll(reader.get()).oid, r3);

  EXPECT_TRUE(CloseHandle(db));
  SetLastError(0);
  EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  ASSERT_TRUE(CeDeleteDatabase(tasks));
  EXPECT_FALSE(CeOidGetInfo(tasks, &info));
  EXPECT_FALSE(CeOidGetInfo(r2, &info));
  CEOID oid = 0;
  EXPECT_EQ(CeOpenDatabase(&oid, u"Tasks Database", 0, 0, nullptr), INVALID_HANDLE_VALUE);
}

// A database's information, and the database a name opens, are kept by each
// reading connection between writes: asked again the information is the same
// in every field, and a write through another thread's connection shows in the
// next answer, but not inside a snapshot taken before it.
TEST_F(ObjectStoreTest, DatabaseInformationFollowsWritesOfOtherConnections) {
  SORTORDERSPEC sort{kSubject, 0};
  const CEOID tasks = CeCreateDatabase(u"Tasks Database", 7, 1, &sort);
  ASSERT_NE(tasks, 0u);
  OpenDatabase db(u"Tasks Database", 0);
  Values v;
  v.Text(kSubject, u"x");
  ASSERT_NE(Write(db.get(), v), 0u);

  CEOIDINFO first{};
  CEOIDINFO again{};
  ASSERT_TRUE(CeOidGetInfo(tasks, &first));
  ASSERT_TRUE(CeOidGetInfo(tasks, &again));
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
  EXPECT_EQ(std::u16string(again.infDatabase.szDbaseName), u"Tasks Database");
  EXPECT_EQ(again.infDatabase.dwDbaseType, 7u);
  EXPECT_EQ(again.infDatabase.wNumRecords, 1u);
  EXPECT_EQ(again.infDatabase.wNumSortOrder, 1u);
  EXPECT_EQ(again.infDatabase.rgSortSpecs[0].propid, kSubject);

  std::thread([&] {
    // This thread reads through a connection of its own.
    EXPECT_EQ(RecordCount(tasks), 1);
    {
      quorix::ObjectStoreSnapshot snapshot;
      EXPECT_EQ(RecordCount(tasks), 1);
      std::thread([&] { EXPECT_NE(Write(db.get(), v), 0u); }).join();
      EXPECT_EQ(RecordCount(tasks), 1) << "a snapshot sees the store as it was at its start";
    }
    EXPECT_EQ(RecordCount(tasks), 2);
    const auto openedByName = [](LPCWSTR name) {
      CEOID oid = 0;
      HANDLE handle = CeOpenDatabase(&oid, name, 0, 0, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return CEOID{0};
      EXPECT_TRUE(CloseHandle(handle));
      return oid;
    };
    EXPECT_EQ(openedByName(u"Tasks Database"), tasks);
    EXPECT_EQ(openedByName(u"TASKS database"), tasks) << "names are found whatever their case";
    std::thread([&] { EXPECT_TRUE(CeDeleteDatabase(tasks)); }).join();
    CEOIDINFO gone{};
    EXPECT_FALSE(CeOidGetInfo(tasks, &gone));
    EXPECT_EQ(openedByName(u"Tasks Database"), 0u) << "a deleted database was opened by its name";
    CEOID made = 0;
    std::thread([&] { made = CeCreateDatabase(u"Tasks Database", 0, 0, nullptr); }).join();
    ASSERT_NE(made, 0u);
    EXPECT_NE(made, tasks);
    EXPECT_EQ(openedByName(u"Tasks Database"), made);
  }).join();
}

TEST_F(ObjectStoreTest, TheRecordAfterTheLastOneADatabaseHoldsIsRefused) {
  const CEOID full = Create(u"Full Database");
  OpenDatabase db(u"Full Database", 0);
  Values v;
  v.I2(kRepeats, 1);
  CEOID last = 0;
  {
    quorix::ObjectStoreBatch batch;  // one commit for all of them keeps the test quick
    ASSERT_TRUE(batch.ok());
    for (int i = 0; i < 65535; ++i) {
      last = Write(db.get(), v);
      ASSERT_NE(last, 0u) << i;
    }
    SetLastError(0);
    EXPECT_EQ(Write(db.get(), v), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DATABASE_FULL);
    ASSERT_TRUE(batch.Commit());
  }
  EXPECT_EQ(RecordCount(full), 65535);
  SetLastError(0);
  EXPECT_EQ(Write(db.get(), v), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_FULL);
  EXPECT_EQ(RecordCount(full), 65535);
  // Rewriting a record of a full database is still allowed; after a deletion there is room again.
  EXPECT_EQ(Write(db.get(), v, last), last);
  ASSERT_TRUE(CeDeleteRecord(db.get(), last));
  EXPECT_NE(Write(db.get(), v), 0u);
}

TEST_F(ObjectStoreTest, BatchesCommitTogetherOrNotAtAll) {
  const CEOID tasks = Create(u"Tasks Database");
  OpenDatabase db(u"Tasks Database", CEDB_AUTOINCREMENT);
  Values v;
  v.Text(kSubject, u"batched");
  {
    quorix::ObjectStoreBatch batch;
    ASSERT_TRUE(batch.ok());
    for (int i = 0; i < 10; ++i) ASSERT_NE(Write(db.get(), v), 0u);
    // A failing write inside the batch leaves the others alone.
    EXPECT_EQ(Write(db.get(), v, 99999), 0u);
  }  // not committed: taken back
  EXPECT_EQ(RecordCount(tasks), 0);
  EXPECT_EQ(ReadAll(db.get()).oid, 0u);
  {
    quorix::ObjectStoreBatch batch;
    for (int i = 0; i < 10; ++i) ASSERT_NE(Write(db.get(), v), 0u);
    ASSERT_TRUE(batch.Commit());
    EXPECT_FALSE(batch.Commit());
  }
  EXPECT_EQ(RecordCount(tasks), 10);
  EXPECT_EQ(ReadAll(db.get()).texts.at(0), u"batched");
}


// A scan part way through a read window reads the records ahead of it as they
// are now: a change made by this process after the window was read, the
// writes of an open batch (read through the batch) and a batch taken back,
// and a handle closed by another thread, which fails the next read.
TEST_F(ObjectStoreTest, AScanPartWayThroughAWindowReadsWhatChangedAheadOfIt) {
  // Enough records that the window read before the change holds several after
  // the position.
  constexpr int kRecords = 100;
  constexpr int kReadBefore = 40;
  struct Case {
    const char* name;
    // Makes the change with writer while the scan stands after kReadBefore
    // records; returns what the scan reads next, ids[kReadBefore] on.
    std::function<void(HANDLE writer, HANDLE reader, const std::vector<CEOID>& ids, std::vector<std::u16string>& expected)>
        change;
  };
  const std::vector<Case> cases = {
      {"a record ahead rewritten by another handle",
       [&](HANDLE writer, HANDLE, const std::vector<CEOID>& ids, std::vector<std::u16string>& expected) {
         Values v;
         v.Text(kSubject, u"rewritten");
         ASSERT_EQ(Write(writer, v, ids[kReadBefore + 1]), ids[kReadBefore + 1]);
         expected[1] = u"rewritten";
       }},
      {"the next record deleted by another handle",
       [&](HANDLE writer, HANDLE, const std::vector<CEOID>& ids, std::vector<std::u16string>& expected) {
         ASSERT_TRUE(CeDeleteRecord(writer, ids[kReadBefore]));
         expected.erase(expected.begin());
       }},
      {"a write of an open batch, then the batch taken back",
       [&](HANDLE writer, HANDLE reader, const std::vector<CEOID>& ids, std::vector<std::u16string>&) {
         {
           quorix::ObjectStoreBatch batch;
           ASSERT_TRUE(batch.ok());
           Values v;
           v.Text(kSubject, u"in the batch");
           ASSERT_EQ(Write(writer, v, ids[kReadBefore]), ids[kReadBefore]);
           const FullRead read = ReadAll(reader);
           EXPECT_EQ(read.oid, ids[kReadBefore]);
           EXPECT_EQ(read.texts.at(0), u"in the batch");
           ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[kReadBefore], nullptr), ids[kReadBefore]);
         }
       }},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.name);
    // A database of its own for each case.
    const std::u16string name = u"Case " + std::u16string(1, static_cast<char16_t>(u'A' + n));
    ASSERT_NE(Create(name.c_str()), 0u);
    OpenDatabase writer(name.c_str(), 0);
    std::vector<CEOID> ids;
    std::vector<std::u16string> expected;
    for (int i = 0; i < kRecords; ++i) {
      Values v;
      v.Text(kSubject, Subject(i) + u" " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
      ids.push_back(Write(writer.get(), v));
      if (i >= kReadBefore) expected.push_back(Subject(i) + u" " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    }
    OpenDatabase reader(name.c_str(), CEDB_AUTOINCREMENT);
    ASSERT_EQ(CeSeekDatabase(reader.get(), CEDB_SEEK_BEGINNING, 0, nullptr), ids[0]);
    for (int i = 0; i < kReadBefore; ++i) ASSERT_EQ(ReadAll(reader.get()).oid, ids[i]);
    c.change(writer.get(), reader.get(), ids, expected);
    std::vector<std::u16string> read;
    for (FullRead next = ReadAll(reader.get()); next.oid != 0; next = ReadAll(reader.get())) read.push_back(next.texts.at(0));
    EXPECT_EQ(read, expected);
  }

  // A handle closed on another thread while its scan stands inside a window.
  ASSERT_NE(Create(u"Contacts Database"), 0u);
  OpenDatabase writer(u"Contacts Database", 0);
  for (int i = 0; i < kRecords; ++i) {
    Values v;
    v.Text(kSubject, Subject(i));
    ASSERT_NE(Write(writer.get(), v), 0u);
  }
  CEOID oid = 0;
  HANDLE scan = CeOpenDatabase(&oid, u"Contacts Database", 0, CEDB_AUTOINCREMENT, nullptr);
  ASSERT_NE(scan, INVALID_HANDLE_VALUE);
  for (int i = 0; i < kReadBefore; ++i) ASSERT_NE(ReadAll(scan).oid, 0u);
  std::thread([&] { EXPECT_TRUE(CloseHandle(scan)); }).join();
  SetLastError(0);
  EXPECT_EQ(ReadAll(scan).oid, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A read of every property lays the record out exactly as a read that lists
// every id in stored order: the same count, the same size, every value at the
// same place in the buffer with the same contents.
TEST_F(ObjectStoreTest, AWholeReadLaysOutWhatAReadOfEveryIdInOrderDoes) {
  ASSERT_NE(Create(u"Contacts Database"), 0u);
  OpenDatabase db(u"Contacts Database", 0);
  struct Case {
    const char* name;
    std::function<void(Values&)> fill;
  };
  const std::vector<Case> cases = {
      {"every type", [](Values& v) {
         v.I2(kRepeats, -7).Text(kSubject, u"Dentist").Blob(kNotes, {1, 2, 3}).Time(kStart, 0x89ABCDEF, 0x01D00000)
             .I4(kAllDay, 1).Text(kCategoryName, u"").I2(kUnsigned, -1).Blob(MakePropertyId(0x0016, CEVT_BLOB), {});
       }},
      {"odd blob lengths between strings", [](Values& v) {
         v.Blob(kNotes, {9}).Text(kSubject, u"a").Blob(MakePropertyId(0x0016, CEVT_BLOB), {1, 2, 3, 4, 5, 6, 7})
             .Text(kCategoryName, u"abc");
       }},
      {"one long text", [](Values& v) { v.Text(kSubject, std::u16string(1000, u'x')); }},
      {"many texts", [](Values& v) {
         for (WORD n = 0; n < 40; ++n) v.Text(MakePropertyId(0x3A00 + n, CEVT_LPWSTR), Subject(n));
       }},
      {"one number", [](Values& v) { v.I2(kCategoryNumber, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values written;
    c.fill(written);
    const CEOID id = Write(db.get(), written);
    ASSERT_NE(id, 0u);

    ASSERT_EQ(CeSeekDatabase(db.get(), CEDB_SEEK_CEOID, id, nullptr), id);
    WORD wholeCount = 0;
    BYTE* whole = nullptr;
    DWORD wholeSize = 0;
    ASSERT_EQ(CeReadRecordProps(db.get(), CEDB_ALLOWREALLOC, &wholeCount, nullptr, &whole, &wholeSize), id);
    ASSERT_EQ(wholeCount, written.count());
    const auto* wholeValues = reinterpret_cast<const CEPROPVAL*>(whole);

    std::vector<CEPROPID> ids;
    for (WORD i = 0; i < wholeCount; ++i) ids.push_back(wholeValues[i].propid);
    WORD listedCount = wholeCount;
    BYTE* none = nullptr;
    DWORD listedSize = 0;
    EXPECT_EQ(CeReadRecordProps(db.get(), 0, &listedCount, ids.data(), &none, &listedSize), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(listedSize, wholeSize);
    std::vector<CEPROPVAL> storage(listedSize / sizeof(CEPROPVAL) + 1);
    BYTE* listed = reinterpret_cast<BYTE*>(storage.data());
    ASSERT_EQ(CeReadRecordProps(db.get(), 0, &listedCount, ids.data(), &listed, &listedSize), id);
    ASSERT_EQ(listedCount, wholeCount);
    const auto* listedValues = reinterpret_cast<const CEPROPVAL*>(listed);

    for (WORD i = 0; i < wholeCount; ++i) {
      SCOPED_TRACE(i);
      const CEPROPVAL& a = wholeValues[i];
      const CEPROPVAL& b = listedValues[i];
      EXPECT_EQ(a.propid, written.data()[i].propid);
      EXPECT_EQ(a.propid, b.propid);
      EXPECT_EQ(a.wFlags, 0);
      EXPECT_EQ(b.wFlags, 0);
      switch (TypeFromPropertyId(a.propid)) {
        case CEVT_LPWSTR:
          EXPECT_EQ(reinterpret_cast<const BYTE*>(a.val.lpwstr) - whole, reinterpret_cast<const BYTE*>(b.val.lpwstr) - listed);
          EXPECT_EQ(std::u16string(a.val.lpwstr), std::u16string(written.data()[i].val.lpwstr));
          EXPECT_EQ(std::u16string(b.val.lpwstr), std::u16string(a.val.lpwstr));
          EXPECT_LE(reinterpret_cast<const BYTE*>(a.val.lpwstr + std::u16string(a.val.lpwstr).size() + 1), whole + wholeSize);
          break;
        case CEVT_BLOB: {
          const CEBLOB& expected = written.data()[i].val.blob;
          ASSERT_EQ(a.val.blob.dwCount, expected.dwCount);
          ASSERT_EQ(b.val.blob.dwCount, expected.dwCount);
          EXPECT_EQ(a.val.blob.lpb - whole, b.val.blob.lpb - listed);
          EXPECT_LE(a.val.blob.lpb + a.val.blob.dwCount, whole + wholeSize);
          // An empty blob may have no bytes behind it at all (memcmp must not see a null).
          if (expected.dwCount == 0) break;
          EXPECT_EQ(std::memcmp(a.val.blob.lpb, expected.lpb, expected.dwCount), 0);
          EXPECT_EQ(std::memcmp(b.val.blob.lpb, expected.lpb, expected.dwCount), 0);
          break;
        }
        default:
          EXPECT_EQ(std::memcmp(&a.val, &written.data()[i].val, sizeof a.val), 0);
          EXPECT_EQ(std::memcmp(&a.val, &b.val, sizeof a.val), 0);
          break;
      }
    }
    EXPECT_EQ(LocalFree(whole), nullptr);
  }
}

// Every property read into the caller's buffer: a buffer too small (or none)
// fails, reports the size needed and leaves the position where it was.
TEST_F(ObjectStoreTest, AWholeReadIntoTheCallersBufferReportsTheSizeNeeded) {
  ASSERT_NE(Create(u"Tasks Database"), 0u);
  OpenDatabase db(u"Tasks Database", CEDB_AUTOINCREMENT);
  Values first;
  first.Text(kSubject, u"first").Blob(kNotes, {1, 2, 3}).I4(kAllDay, 4);
  Values second;
  second.Text(kSubject, u"second");
  const CEOID a = Write(db.get(), first);
  const CEOID b = Write(db.get(), second);
  ASSERT_EQ(CeSeekDatabase(db.get(), CEDB_SEEK_BEGINNING, 0, nullptr), a);

  WORD count = 0;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  SetLastError(0);
  EXPECT_EQ(CeReadRecordProps(db.get(), 0, &count, nullptr, &buffer, &size), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const DWORD needed = size;
  EXPECT_GE(needed, 3 * sizeof(CEPROPVAL) + sizeof(u"first") + 3);

  std::vector<CEPROPVAL> storage(needed / sizeof(CEPROPVAL) + 1);
  buffer = reinterpret_cast<BYTE*>(storage.data());
  size = needed - 1;
  SetLastError(0);
  EXPECT_EQ(CeReadRecordProps(db.get(), 0, &count, nullptr, &buffer, &size), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);

  size = needed;
  ASSERT_EQ(CeReadRecordProps(db.get(), 0, &count, nullptr, &buffer, &size), a);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::u16string(storage[0].val.lpwstr), u"first");
  EXPECT_EQ(storage[2].val.lVal, 4);
  EXPECT_EQ(ReadAll(db.get()).oid, b);
}

// Stored bytes that do not decode (a damaged store can hold anything): both
// ways of reading fail with ERROR_INVALID_DATA and leave the position on the
// record, so that a reader can step over it to the next.
TEST_F(ObjectStoreTest, DamagedRecordBytesFailEveryReadAndStayPut) {
  const struct {
    const char* name;
    const char* hex;  // the record's stored bytes
  } damaged[] = {
      {"an id cut short", "1F0037"},
      {"a text's length cut short", "1F00370005"},
      {"a text longer than the bytes", "1F003700050000004100"},
      {"a type the store does not know", "99003700010000"},
      {"a blob of 4 GiB", "41001700FFFFFFFF00"},
      {"a good value, then a cut id", "0200234207001F00"},
  };
  ASSERT_NE(Create(u"Tasks Database"), 0u);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    std::vector<CEOID> ids;
    {
      OpenDatabase writer(u"Tasks Database", 0);
      for (const char16_t* subject : {u"before", u"damaged", u"after"}) {
        Values v;
        v.Text(kSubject, subject);
        ids.push_back(Write(writer.get(), v));
      }
    }
    ExecOnFile(device_.path() / "objectstore.db",
               ("UPDATE records SET props = X'" + std::string(d.hex) + "' WHERE oid = " + std::to_string(ids[1])).c_str());

    OpenDatabase db(u"Tasks Database", CEDB_AUTOINCREMENT);
    ASSERT_EQ(CeSeekDatabase(db.get(), CEDB_SEEK_CEOID, ids[0], nullptr), ids[0]);
    EXPECT_EQ(ReadAll(db.get()).texts.at(0), u"before");
    for (int attempt = 0; attempt < 2; ++attempt) {
      SetLastError(0);
      EXPECT_EQ(ReadAll(db.get()).oid, 0u);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
      CEPROPID subject[] = {kSubject};
      WORD count = 1;
      alignas(CEPROPVAL) BYTE fixed[256];
      BYTE* buffer = fixed;
      DWORD size = sizeof fixed;
      SetLastError(0);
      EXPECT_EQ(CeReadRecordProps(db.get(), 0, &count, subject, &buffer, &size), 0u);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    EXPECT_EQ(CeSeekDatabase(db.get(), CEDB_SEEK_CURRENT, 1, nullptr), ids[2]);
    EXPECT_EQ(ReadAll(db.get()).texts.at(0), u"after");
  }
}

}  // namespace
