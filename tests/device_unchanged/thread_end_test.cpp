// The find tool's clean-up waits for each search thread by its handle and then
// leaves the device to others (a test reading the store, another program). So a
// thread must have let go of everything when its handle says it has ended: the
// thread-local objects it made, its own connection to the object store among
// them, are gone before a waiter goes on, whether the thread returned or called
// ExitThread, and its exit code is the one it gave.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

constexpr DWORD GuardMs = 30000;
constexpr DWORD ExitCode = 42;

std::atomic<bool> g_released{false};

// A thread-local object that takes a while to let go, as a store connection
// does when it closes.
struct SlowToRelease {
  ~SlowToRelease() {
    Sleep(100);
    g_released.store(true);
  }
};

// Reads the first contact through the thread's own store connection.
bool ReadFirstContact() {
  CEOID id = 0;
  HANDLE database = CeOpenDatabase(&id, ContactsDatabaseName, 0, 0, nullptr);
  if (database == INVALID_HANDLE_VALUE) return false;
  WORD count = 0;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  const CEOID record = CeReadRecordProps(database, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
  if (buffer) LocalFree(buffer);
  CloseHandle(database);
  return record != 0;
}

struct Ending {
  const char* name;
  bool callsExitThread;
  friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

class SearchThreadEnd : public ::testing::TestWithParam<Ending> {};

DWORD SearchThread(LPVOID argument) {
  const bool read = ReadFirstContact();
  thread_local SlowToRelease held;
  (void)held;
  const DWORD code = read ? ExitCode : 1;
  if (static_cast<const Ending*>(argument)->callsExitThread) ExitThread(code);
  return code;
}

TEST_P(SearchThreadEnd, EverythingTheThreadHeldIsReleasedWhenItsHandleSignals) {
  quorix::testing::TempDevice device;
  {
    records_test::TestDatabase contacts(ContactsDatabaseName);
    contacts.Add(records_test::Values().Text(PropertyId::FileAs, u"Shopwright, Ann"));
  }
  g_released.store(false);
  Ending ending = GetParam();
  HANDLE thread = CreateThread(nullptr, 0, &SearchThread, &ending, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, GuardMs), WAIT_OBJECT_0);
  EXPECT_TRUE(g_released.load()) << "the thread's handle signalled before the thread let go of what it held";
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, ExitCode) << "the thread could not read the store, or its exit code was lost";
  CloseHandle(thread);
}

INSTANTIATE_TEST_SUITE_P(Endings, SearchThreadEnd,
                         ::testing::Values(Ending{"Returns", false}, Ending{"CallsExitThread", true}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
