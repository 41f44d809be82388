// Seeks on a handle that has already read part of a database, after another
// handle of this process or another process has rewritten, deleted and added
// records: a seek by id reads the record as it is now, deleted records are not
// found, positions count the records that are left, and reading on with
// auto-increment skips what was deleted; inside a snapshot the same changes
// show only once it ends. The other process is this test
// program, started again with QUORIX_OBJECTSTORE_CHANGES set.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/heap.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"
#include "temp_device.h"

namespace {

constexpr CEPROPID kSubject = MakePropertyId(0x0037, CEVT_LPWSTR);
constexpr const char16_t* kDatabase = u"Appointments Database";
constexpr int kRecords = 20;

CEOID WriteSubject(HANDLE db, CEOID record, std::u16string subject) {
  CEPROPVAL value{};
  value.propid = kSubject;
  value.val.lpwstr = subject.data();
  return CeWriteRecordProps(db, record, 1, &value);
}

// Reads the current record: its id and subject (empty when the read fails).
std::pair<CEOID, std::u16string> ReadSubject(HANDLE db) {
  WORD count = 0;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  const CEOID id = CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
  std::u16string subject;
  if (id && count == 1) subject = reinterpret_cast<CEPROPVAL*>(buffer)->val.lpwstr;
  LocalFree(buffer);
  return {id, subject};
}

// The changes the test makes while the reader's handle is open: record
// `rewrite` gets a new subject, record `remove` goes, a record is added.
bool MakeChanges(CEOID rewrite, CEOID remove) {
  CEOID oid = 0;
  HANDLE db = CeOpenDatabase(&oid, kDatabase, 0, 0, nullptr);
  if (db == INVALID_HANDLE_VALUE) return false;
  const bool made = WriteSubject(db, rewrite, u"changed") == rewrite && CeDeleteRecord(db, remove) &&
                    WriteSubject(db, 0, u"added") != 0;
  CloseHandle(db);
  return made;
}

// Body of the other process; skipped when run as an ordinary test.
TEST(ObjectStoreChangerProcess, RewritesDeletesAndAdds) {
  const char* changes = std::getenv("QUORIX_OBJECTSTORE_CHANGES");
  if (!changes) GTEST_SKIP() << "only runs as a child of the seek tests";
  char* rest = nullptr;
  const auto rewrite = static_cast<CEOID>(std::strtoul(changes, &rest, 10));
  const auto remove = static_cast<CEOID>(std::strtoul(rest, nullptr, 10));
  EXPECT_TRUE(MakeChanges(rewrite, remove));
}

bool MakeChangesInAnotherProcess(const std::filesystem::path& device, CEOID rewrite, CEOID remove) {
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=ObjectStoreChangerProcess.*";
  std::vector<std::string> env = {"QUORIX_DEVICE=" + device.string(),
                                  "QUORIX_OBJECTSTORE_CHANGES=" + std::to_string(rewrite) + " " + std::to_string(remove)};
  std::vector<char*> argv = {program.data(), filter.data(), nullptr};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Changer {
  const char* who;
  std::function<bool(const std::filesystem::path& device, CEOID rewrite, CEOID remove)> change;
};

// Another handle of this process and another process, the writers a reader
// meets between two requests.
std::vector<Changer> HandleAndProcessChangers() {
  return {
      {"another handle of this process", [](const std::filesystem::path&, CEOID rewrite, CEOID remove) {
         return MakeChanges(rewrite, remove);
       }},
      {"another process", MakeChangesInAnotherProcess},
  };
}

// Creates the database with kRecords records and returns their ids.
using SubjectOf = std::function<std::u16string(int)>;

std::u16string NumberedSubject(int i) { return u"Record " + Utf8ToWide(std::to_string(i)); }

std::vector<CEOID> MakeRecords(int count, const SubjectOf& subject) {
  std::vector<CEOID> ids;
  EXPECT_NE(CeCreateDatabase(kDatabase, 0, 0, nullptr), 0u);
  CEOID oid = 0;
  HANDLE writer = CeOpenDatabase(&oid, kDatabase, 0, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  for (int i = 0; i < count; ++i) ids.push_back(WriteSubject(writer, 0, subject(i)));
  CloseHandle(writer);
  return ids;
}

// A new device with the database of count records (kRecords numbered ones
// unless told), and a reader on it with auto-increment, closed on every path
// out of a test.
struct ReaderOnNewDevice {
  explicit ReaderOnNewDevice(int count = kRecords, const SubjectOf& subject = NumberedSubject)
      : ids(MakeRecords(count, subject)) {}

  quorix::testing::TempDevice device;
  const std::vector<CEOID> ids;
  CEOID databaseId = 0;
  HANDLE reader = CeOpenDatabase(&databaseId, kDatabase, 0, CEDB_AUTOINCREMENT, nullptr);

  ~ReaderOnNewDevice() {
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  }
};

// A snapshot (one request of a search worker) sees the store as it was when it
// began, whoever changes it meanwhile; the changes show once it ends, and in
// the next snapshot. Other threads are not held by it.
TEST(ObjectStoreSeeks, ASnapshotSeesChangesOnlyOnceItEnds) {
  const std::vector<Changer> changers = {
      {"another thread of this process", [](const std::filesystem::path&, CEOID rewrite, CEOID remove) {
         bool made = false;
         std::thread([&] { made = MakeChanges(rewrite, remove); }).join();
         return made;
       }},
      {"another process", MakeChangesInAnotherProcess},
  };
  for (const Changer& changer : changers) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on;
    const std::vector<CEOID>& ids = on.ids;
    HANDLE reader = on.reader;
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRecords));
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD index = 0;
    {
      quorix::ObjectStoreSnapshot snapshot;
      ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[5], nullptr), ids[5]);
      ASSERT_TRUE(changer.change(on.device.path(), ids[6], ids[7]));

      EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[5], std::u16string(u"Record 5")));
      EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[6], std::u16string(u"Record 6"))) << "rewritten meanwhile";
      EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[7], std::u16string(u"Record 7"))) << "deleted meanwhile";
      EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_END, 0, &index), ids.back()) << "added meanwhile";
      {
        quorix::ObjectStoreSnapshot nested;
        EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[7], nullptr), ids[7]) << "a nested snapshot is the same";
      }
      CEOID seenByAnotherThread = 0;
      std::thread([&] {
        CEOID id = 0;
        HANDLE other = CeOpenDatabase(&id, kDatabase, 0, 0, nullptr);
        seenByAnotherThread = CeSeekDatabase(other, CEDB_SEEK_CEOID, ids[7], nullptr);
        CloseHandle(other);
      }).join();
      EXPECT_EQ(seenByAnotherThread, 0u) << "another thread reads the store as it is now";
    }

    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[7], nullptr), 0u);
    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[6], nullptr), ids[6]);
    EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[6], std::u16string(u"changed")));
    {
      quorix::ObjectStoreSnapshot next;
      const CEOID added = CeSeekDatabase(reader, CEDB_SEEK_END, 0, &index);
      EXPECT_GT(added, ids.back());
      EXPECT_EQ(ReadSubject(reader), std::make_pair(added, std::u16string(u"added")));
    }
  }
}

TEST(ObjectStoreSeeks, SeeksAfterChangesFindRecordsAsTheyAreNow) {
  for (const Changer& changer : HandleAndProcessChangers()) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on;
    const std::vector<CEOID>& ids = on.ids;
    HANDLE reader = on.reader;
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRecords));

    // The reader looks up record 5 and reads on to record 6, as a re-test
    // followed by a full read would, so it holds the records after them.
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[5], nullptr), ids[5]);
    ASSERT_EQ(ReadSubject(reader).first, ids[5]);
    ASSERT_EQ(ReadSubject(reader), std::make_pair(ids[6], std::u16string(u"Record 6")));

    ASSERT_TRUE(changer.change(on.device.path(), ids[6], ids[7]));

    DWORD index = 0;
    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[6], &index), ids[6]);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[6], std::u16string(u"changed")));
    EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[8], std::u16string(u"Record 8"))) << "the deleted record was read";

    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[7], nullptr), 0u);
    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[9], &index), ids[9]);
    EXPECT_EQ(index, 8u) << "the position still counts the deleted record";

    const CEOID added = CeSeekDatabase(reader, CEDB_SEEK_END, 0, &index);
    EXPECT_GT(added, ids.back());
    EXPECT_EQ(index, static_cast<DWORD>(kRecords - 1));
    EXPECT_EQ(ReadSubject(reader), std::make_pair(added, std::u16string(u"added")));
    EXPECT_EQ(CeSeekDatabase(reader, CEDB_SEEK_BEGINNING, kRecords - 1, nullptr), added);

    CEOIDINFO info{};
    ASSERT_TRUE(CeOidGetInfo(on.databaseId, &info));
    EXPECT_EQ(info.infDatabase.wNumRecords, kRecords);
  }
}

// A search seeks the hits of a level by id, pass after pass as the text
// grows; records sought in an earlier pass are read again without the store,
// but never once the store has changed: a pass after a change reads every
// record as it is now.
TEST(ObjectStoreSeeks, RecordsSoughtAgainInALaterPassAreReadAsTheyAreNow) {
  for (const Changer& changer : HandleAndProcessChangers()) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on;
    const std::vector<CEOID>& ids = on.ids;
    HANDLE reader = on.reader;
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRecords));
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const auto pass = [&](std::initializer_list<int> hits) {
      quorix::ObjectStoreSnapshot request;
      std::vector<std::pair<CEOID, std::u16string>> read;
      for (int hit : hits) {
        if (CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[static_cast<std::size_t>(hit)], nullptr) == 0) {
          read.emplace_back(0, u"not found");
          continue;
        }
        read.push_back(ReadSubject(reader));
      }
      return read;
    };
    using Read = std::vector<std::pair<CEOID, std::u16string>>;
    EXPECT_EQ(pass({2, 6, 10}), (Read{{ids[2], u"Record 2"}, {ids[6], u"Record 6"}, {ids[10], u"Record 10"}}));
    EXPECT_EQ(pass({2, 6, 10}), (Read{{ids[2], u"Record 2"}, {ids[6], u"Record 6"}, {ids[10], u"Record 10"}}));

    ASSERT_TRUE(changer.change(on.device.path(), ids[6], ids[10]));
    EXPECT_EQ(pass({2, 6, 10}), (Read{{ids[2], u"Record 2"}, {ids[6], u"changed"}, {0, u"not found"}}));
    EXPECT_EQ(pass({6}), (Read{{ids[6], u"changed"}}));
  }
}

// A scan keeps the records it found for the seeks that build its rows: sought
// in the same request they read as the scan read them; sought after another
// writer's change, as they are now.
TEST(ObjectStoreSeeks, RecordsKeptByAScanAreReadAsTheyAreNow) {
  for (const Changer& changer : HandleAndProcessChangers()) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on;
    ASSERT_NE(on.reader, INVALID_HANDLE_VALUE);
    ASSERT_EQ(on.ids.size(), static_cast<std::size_t>(kRecords));
    HANDLE reader = on.reader;
    const std::vector<CEOID>& ids = on.ids;
    const auto seekAndRead = [&](CEOID id) {
      return CeSeekDatabase(reader, CEDB_SEEK_CEOID, id, nullptr) == id ? ReadSubject(reader)
                                                                       : std::make_pair(CEOID{0}, std::u16string());
    };
    {
      quorix::ObjectStoreSnapshot request;
      ASSERT_NE(CeSeekDatabase(reader, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
      for (int i = 0; i < kRecords; ++i) {
        const auto read = ReadSubject(reader);
        ASSERT_EQ(read.first, ids[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(quorix::KeepReadRecordForSeeks(reader, read.first));
      }
      // Sought a few apart, then every one in order, as the rows of a find are.
      for (int step : {3, 1}) {
        for (int i = 0; i < kRecords; i += step) {
          EXPECT_EQ(seekAndRead(ids[static_cast<std::size_t>(i)]),
                    std::make_pair(ids[static_cast<std::size_t>(i)], NumberedSubject(i)));
        }
      }
    }
    ASSERT_TRUE(changer.change(on.device.path(), ids[6], ids[9]));
    quorix::ObjectStoreSnapshot next;
    for (int i = 3; i < 12; ++i) {
      const CEOID id = ids[static_cast<std::size_t>(i)];
      if (i == 9) {
        EXPECT_EQ(seekAndRead(id).first, 0u) << "a deleted record was found";
      } else {
        EXPECT_EQ(seekAndRead(id), std::make_pair(id, i == 6 ? std::u16string(u"changed")
                                                             : NumberedSubject(i)));
      }
    }
  }
}

// 32 records of 256 KiB each: more than a pass keeps.
constexpr int kLarge = 32;
std::u16string LargeSubject(int i) { return std::u16string(128 * 1024, static_cast<char16_t>(u'a' + i)); }

// The records a scan keeps are bounded: once one is refused for want of room
// the scan is told so; every record, kept or not, still reads as stored. A
// handle that is not an open database keeps nothing.
TEST(ObjectStoreSeeks, AScanIsToldWhenNoMoreRecordsCanBeKept) {
  const auto subject = LargeSubject;
  ReaderOnNewDevice on(kLarge, subject);
  const std::vector<CEOID>& ids = on.ids;
  const HANDLE reader = on.reader;
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  quorix::ObjectStoreSnapshot request;
  ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_BEGINNING, 0, nullptr), ids[0]);
  int kept = 0;
  bool refused = false;
  for (int i = 0; i < kLarge; ++i) {
    ASSERT_EQ(ReadSubject(reader), std::make_pair(ids[static_cast<std::size_t>(i)], subject(i)));
    if (refused) continue;
    if (quorix::KeepReadRecordForSeeks(reader, ids[static_cast<std::size_t>(i)]))
      ++kept;
    else
      refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_GT(kept, 0);
  for (int i = kLarge - 1; i >= 0; i -= 5) {
    ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_CEOID, ids[static_cast<std::size_t>(i)], nullptr),
              ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ReadSubject(reader), std::make_pair(ids[static_cast<std::size_t>(i)], subject(i)));
  }
  CloseHandle(reader);
  on.reader = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(quorix::KeepReadRecordForSeeks(reader, ids[0]));
  EXPECT_FALSE(quorix::KeepReadRecordForSeeks(INVALID_HANDLE_VALUE, ids[0]));
}

// The kept records of a pass lie one after another in one block: records of
// many sizes, kept by a scan and carried from pass to pass as the seeks of
// narrowing keystrokes carry them (each pass a part of the one before, some
// going back, which starts a pass of its own), each read back whole and as
// its own, never a neighbour's bytes.
TEST(ObjectStoreSeeks, KeptRecordsOfEverySizeReadBackWholeFromPassToPass) {
  constexpr int kMany = 300;
  // Sizes from one unit to a few thousand, none a multiple of the one before.
  const auto subject = [](int i) {
    return std::u16string(static_cast<std::size_t>(1 + (i * 37) % 2900), static_cast<char16_t>(u'A' + i % 26));
  };
  ReaderOnNewDevice on(kMany, subject);
  const std::vector<CEOID>& ids = on.ids;
  const HANDLE reader = on.reader;
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  quorix::ObjectStoreSnapshot request;
  ASSERT_EQ(CeSeekDatabase(reader, CEDB_SEEK_BEGINNING, 0, nullptr), ids[0]);
  for (int i = 0; i < kMany; ++i) {
    ASSERT_EQ(ReadSubject(reader).first, ids[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(quorix::KeepReadRecordForSeeks(reader, ids[static_cast<std::size_t>(i)]));
  }
  const auto seekAndRead = [&](int i) {
    const CEOID id = ids[static_cast<std::size_t>(i)];
    return CeSeekDatabase(reader, CEDB_SEEK_CEOID, id, nullptr) == id ? ReadSubject(reader)
                                                                     : std::make_pair(CEOID{0}, std::u16string());
  };
  struct Pass {
    int first, step;
  };
  for (const Pass& pass : {Pass{0, 1}, Pass{0, 3}, Pass{3, 6}, Pass{kMany - 1, -7}, Pass{9, 12}, Pass{0, 1}}) {
    SCOPED_TRACE("pass from " + std::to_string(pass.first) + " by " + std::to_string(pass.step));
    for (int i = pass.first; i >= 0 && i < kMany; i += pass.step)
      ASSERT_EQ(seekAndRead(i), std::make_pair(ids[static_cast<std::size_t>(i)], subject(i))) << "record " << i;
  }
}

}  // namespace

namespace {

// Seeks by id and reads the record a handle lands on; nothing when not found.
std::pair<CEOID, std::u16string> SeekAndRead(HANDLE db, CEOID id) {
  return CeSeekDatabase(db, CEDB_SEEK_CEOID, id, nullptr) == id ? ReadSubject(db)
                                                                : std::make_pair(CEOID{0}, std::u16string());
}

// Another handle of the thread reads and so keeps records 5 and 6; the
// reader then finds 6 kept, and reads it in place.
class ReaderFindingAKeptRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRecords));
    CEOID databaseId = 0;
    other = CeOpenDatabase(&databaseId, kDatabase, 0, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    request.emplace();
    EXPECT_EQ(SeekAndRead(other, ids[5]), std::make_pair(ids[5], NumberedSubject(5)));
    EXPECT_EQ(SeekAndRead(other, ids[6]), std::make_pair(ids[6], NumberedSubject(6)));
    ASSERT_EQ(CeSeekDatabase(on.reader, CEDB_SEEK_CEOID, ids[6], nullptr), ids[6]);
  }
  void TearDown() override {
    request.reset();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  // Reads record i through the other handle, which expects it as stored.
  void OtherReads(int i) {
    EXPECT_EQ(SeekAndRead(other, ids[static_cast<std::size_t>(i)]),
              std::make_pair(ids[static_cast<std::size_t>(i)], NumberedSubject(i)));
  }

  ReaderOnNewDevice on;
  const std::vector<CEOID>& ids = on.ids;
  HANDLE other = INVALID_HANDLE_VALUE;
  std::optional<quorix::ObjectStoreSnapshot> request;
};

// Other handles of the thread seeking meanwhile start new passes, which reuse
// the room the record lay in for other records: the handle still reads its
// own record, never what now lies where it was.
TEST_F(ReaderFindingAKeptRecord, ReadsItAsItselfAfterOtherHandlesMoveOn) {
  // Two passes that go back: the second reuses the room of the pass that
  // held 5 and 6 for records of the same size.
  for (int i : {1, 0, 2, 3, 4}) OtherReads(i);
  EXPECT_EQ(ReadSubject(on.reader), std::make_pair(ids[6], NumberedSubject(6)));
  // A read with auto-increment moves on: the next read is the next record.
  EXPECT_EQ(ReadSubject(on.reader), std::make_pair(ids[7], NumberedSubject(7)));
}

// Once the thread lets its kept records go, the handle reads its record from
// the store instead (the address checker tells a read of the freed room), and
// the seeks after that read their records as stored.
TEST_F(ReaderFindingAKeptRecord, ReadsItFromTheStoreOnceTheThreadLetsKeptRecordsGo) {
  quorix::ForgetKeptRecords();
  EXPECT_EQ(ReadSubject(on.reader), std::make_pair(ids[6], NumberedSubject(6)));
  EXPECT_EQ(ReadSubject(on.reader), std::make_pair(ids[7], NumberedSubject(7)));
  quorix::ForgetKeptRecords();
  for (int i : {6, 1, 2}) OtherReads(i);
  // A thread that never read keeps nothing to let go.
  std::thread([] { quorix::ForgetKeptRecords(); }).join();
}

// The rows of a find: one handle seeks each hit in turn and reads it, and a
// second handle seeks and reads the same record right after (as an
// appointment's row reads its first occurrence), hits a few apart and then
// every one, so that records come from windows read ahead as well as from what
// a pass kept. Both read each record as stored; after another writer's change
// the next request reads them as they are now.
TEST(ObjectStoreSeeks, RecordsSoughtByTwoHandlesInTurnAreReadAsTheyAreNow) {
  for (const Changer& changer : HandleAndProcessChangers()) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on;
    ASSERT_EQ(on.ids.size(), static_cast<std::size_t>(kRecords));
    const std::vector<CEOID>& ids = on.ids;
    CEOID databaseId = 0;
    HANDLE second = CeOpenDatabase(&databaseId, kDatabase, 0, 0, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    const auto expected = [&](int i, int changed, int removed) {
      if (i == removed) return std::make_pair(CEOID{0}, std::u16string());
      return std::make_pair(ids[static_cast<std::size_t>(i)],
                            i == changed ? std::u16string(u"changed") : NumberedSubject(i));
    };
    const auto passes = [&](int changed, int removed) {
      quorix::ObjectStoreSnapshot request;
      for (int step : {3, 1, 1}) {
        SCOPED_TRACE("every " + std::to_string(step));
        for (int i = 0; i < kRecords; i += step) {
          const CEOID id = ids[static_cast<std::size_t>(i)];
          EXPECT_EQ(SeekAndRead(on.reader, id), expected(i, changed, removed)) << "record " << i;
          EXPECT_EQ(SeekAndRead(second, id), expected(i, changed, removed)) << "record " << i << ", again";
        }
      }
    };
    passes(-1, -1);
    ASSERT_TRUE(changer.change(on.device.path(), ids[7], ids[12]));
    passes(7, 12);
    CloseHandle(second);
  }
}

}  // namespace

namespace {

// Once a pass has no room left, the record a seek by id reads last is still
// found by a second handle seeking it right after; a handle that found it so
// reads its own record even when another handle's seek has since put another
// record in its place; after another writer's change, records read as they
// are now.
TEST(ObjectStoreSeeks, TheRecordReadLastIsFoundByTheNextHandleWhenNoMoreCanBeKept) {
  const auto subject = LargeSubject;
  for (const Changer& changer : HandleAndProcessChangers()) {
    SCOPED_TRACE(changer.who);
    ReaderOnNewDevice on(kLarge, subject);
    const std::vector<CEOID>& ids = on.ids;
    ASSERT_NE(on.reader, INVALID_HANDLE_VALUE);
    CEOID databaseId = 0;
    HANDLE second = CeOpenDatabase(&databaseId, kDatabase, 0, 0, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    const auto expected = [&](int i, int changed) {
      return std::make_pair(ids[static_cast<std::size_t>(i)],
                            i == changed ? std::u16string(u"changed") : subject(i));
    };
    const auto request = [&](int changed) {
      quorix::ObjectStoreSnapshot snapshot;
      for (int i = 0; i < kLarge; ++i) {
        const CEOID id = ids[static_cast<std::size_t>(i)];
        EXPECT_EQ(SeekAndRead(on.reader, id), expected(i, changed)) << "record " << i;
        EXPECT_EQ(SeekAndRead(second, id), expected(i, changed)) << "record " << i << ", again";
        if (i != kLarge - 2) continue;
        // A handle that has read nothing yet finds the record just read; the
        // reader's read of the next one takes its place; the new handle still
        // reads its own.
        CEOID opened = 0;
        HANDLE fresh = CeOpenDatabase(&opened, kDatabase, 0, 0, nullptr);
        ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
        EXPECT_EQ(CeSeekDatabase(fresh, CEDB_SEEK_CEOID, id, nullptr), id);
        EXPECT_EQ(SeekAndRead(on.reader, ids[kLarge - 1]), expected(kLarge - 1, changed));
        EXPECT_EQ(ReadSubject(fresh), expected(i, changed));
        CloseHandle(fresh);
      }
    };
    request(-1);
    ASSERT_TRUE(changer.change(on.device.path(), ids[kLarge - 1], ids[3]));
    {
      quorix::ObjectStoreSnapshot snapshot;
      EXPECT_EQ(SeekAndRead(second, ids[kLarge - 1]), expected(kLarge - 1, kLarge - 1));
      EXPECT_EQ(SeekAndRead(on.reader, ids[kLarge - 1]), expected(kLarge - 1, kLarge - 1));
      EXPECT_EQ(SeekAndRead(second, ids[3]).first, 0u) << "a deleted record was found";
    }
    CloseHandle(second);
  }
}

}  // namespace
