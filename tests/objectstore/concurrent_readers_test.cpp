// Several threads reading the same store at once, each through its own
// handle, as the record workers do, while another thread adds records: every
// reader sees whole records in store order and never another handle's position.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "temp_device.h"

namespace {

constexpr CEPROPID kSequence = MakePropertyId(0x5001, CEVT_I4);
constexpr CEPROPID kLabel = MakePropertyId(0x5002, CEVT_LPWSTR);
constexpr int kInitialRecords = 2000;
constexpr int kAddedWhileReading = 200;

CEOID AddRecord(HANDLE db, int sequence) {
  std::u16string label = u"record " + std::u16string(1, static_cast<char16_t>(u'a' + sequence % 26));
  CEPROPVAL values[2] = {};
  values[0].propid = kSequence;
  values[0].val.lVal = sequence;
  values[1].propid = kLabel;
  values[1].val.lpwstr = label.data();
  return CeWriteRecordProps(db, 0, 2, values);
}

TEST(ObjectStoreThreads, ReadersWithTheirOwnHandlesBesideAWriter) {
  quorix::testing::TempDevice device;
  ASSERT_NE(CeCreateDatabase(u"Tasks Database", 0, 0, nullptr), 0u);
  CEOID oid = 0;
  HANDLE writer = CeOpenDatabase(&oid, u"Tasks Database", 0, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  for (int i = 0; i < kInitialRecords; ++i) ASSERT_NE(AddRecord(writer, i), 0u);

  std::atomic<int> failures{0};
  auto scan = [&] {
    CEOID id = 0;
    HANDLE db = CeOpenDatabase(&id, u"Tasks Database", 0, CEDB_AUTOINCREMENT, nullptr);
    if (db == INVALID_HANDLE_VALUE) {
      ++failures;
      return;
    }
    for (int round = 0; round < 3; ++round) {
      CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr);
      int expected = 0;
      for (;;) {
        WORD count = 0;
        BYTE* buffer = nullptr;
        DWORD size = 0;
        if (!CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size)) break;
        auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
        // Records come whole and in the order they were added, the writer's new ones at the end.
        if (count != 2 || values[0].val.lVal != expected ||
            std::u16string(values[1].val.lpwstr) != u"record " + std::u16string(1, static_cast<char16_t>(u'a' + expected % 26))) {
          ++failures;
        }
        ++expected;
        LocalFree(buffer);
      }
      if (expected < kInitialRecords) ++failures;
    }
    CloseHandle(db);
  };

  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(scan);
  for (int i = 0; i < kAddedWhileReading; ++i) {
    if (!AddRecord(writer, kInitialRecords + i)) ++failures;
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(failures.load(), 0);

  CEOIDINFO info{};
  ASSERT_TRUE(CeOidGetInfo(oid, &info));
  EXPECT_EQ(info.infDatabase.wNumRecords, kInitialRecords + kAddedWhileReading);
  CloseHandle(writer);
}

}  // namespace
