// A registry write batch: the keys and values written while it lives reach
// registry.db in one commit or not at all. "Another connection" is a plain
// SQLite reader of the device's registry.db, as another process would read it.
#include "platform/registry_batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/locale_format.h"
#include "platform/registry.h"
#include "platform/wide_string.h"
#include "temp_device.h"

namespace {

constexpr const char16_t* kKey = u"Software\\Batch Test\\Inner";

// What another connection sees of the registry: how many keys and values
// carry the test's names.
class OtherConnection {
 public:
  explicit OtherConnection(const std::filesystem::path& device) {
    const std::string file = (device / "registry.db").string();
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  ~OtherConnection() { sqlite3_close(db_); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  int Count(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    const int step = sqlite3_step(statement);
    EXPECT_EQ(step, SQLITE_ROW) << sqlite3_errmsg(db_);
    const int count = step == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
  }
  int Keys() { return Count("SELECT count(*) FROM keys WHERE name IN ('Batch Test', 'Inner')"); }
  int Values() { return Count("SELECT count(*) FROM vals WHERE name IN ('First', 'Second')"); }
  std::optional<int> First() {
    if (Count("SELECT count(*) FROM vals WHERE name = 'First'") != 1) return std::nullopt;
    return Count("SELECT CAST(data AS INTEGER) FROM vals WHERE name = 'First'");
  }

 private:
  sqlite3* db_ = nullptr;
};

class RegistryBatchTest : public ::testing::Test {
 protected:
  // The test key, made when missing; closed by the caller.
  static HKEY CreateKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
  }
  // A number kept as text, so that the other connection reads it with CAST.
  static LONG SetNumber(HKEY key, const char16_t* name, int number) {
    const std::string text = std::to_string(number);
    return RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
  }
  static bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, 0, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static std::optional<std::string> Value(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, 0, &key) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::string(data.begin(), data.begin() + size);
  }

  quorix::testing::TempDevice device_;
};

TEST_F(RegistryBatchTest, ACommitKeepsEveryWriteAndOthersSeeNoneBeforeIt) {
  OtherConnection other(device_.path());
  {
    quorix::RegistryWriteBatch batch;
    ASSERT_TRUE(batch.ok());
    HKEY key = CreateKey();
    ASSERT_EQ(SetNumber(key, u"First", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetNumber(key, u"Second", 2), ERROR_SUCCESS);
    RegCloseKey(key);
    // This process reads its own writes; another connection sees nothing yet.
    EXPECT_EQ(Value(u"First"), "1");
    EXPECT_EQ(Value(u"Second"), "2");
    EXPECT_EQ(other.Keys(), 0);
    EXPECT_EQ(other.Values(), 0);
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(other.Keys(), 2);
    EXPECT_EQ(other.Values(), 2);
    // A batch commits once.
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  }
  // Its end after the commit takes nothing back, and writes go on one by one.
  EXPECT_EQ(other.Values(), 2);
  HKEY key = CreateKey();
  ASSERT_EQ(SetNumber(key, u"First", 3), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(other.First(), 3);
}

TEST_F(RegistryBatchTest, ABatchEndedWithoutCommitOrSpoiledByAFailureKeepsNothing) {
  HKEY key = CreateKey();
  ASSERT_EQ(SetNumber(key, u"First", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  OtherConnection other(device_.path());

  // A write larger than the store's page cache goes to the file before the
  // commit; with a file size limit below it, the disk is full at that write.
  const std::string large(4 << 20, 'x');
  struct Case {
    const char* name;
    bool fail;
  } cases[] = {{"destroyed without commit", false}, {"a write failed in the store", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      quorix::RegistryWriteBatch batch;
      ASSERT_TRUE(batch.ok());
      // A second batch at once is refused and leaves the first alone.
      quorix::RegistryWriteBatch second;
      EXPECT_FALSE(second.ok());
      EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);

      HKEY inner = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Batch Test\\Inner\\Deeper", 0, nullptr, 0, 0, nullptr, &inner,
                                nullptr),
                ERROR_SUCCESS);
      RegCloseKey(inner);
      key = CreateKey();
      ASSERT_EQ(SetNumber(key, u"First", 2), ERROR_SUCCESS);
      ASSERT_EQ(SetNumber(key, u"Second", 2), ERROR_SUCCESS);
      EXPECT_EQ(Value(u"First"), "2");
      if (c.fail) {
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 1 << 20;
        auto* const oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const LONG result = RegSetValueExW(key, u"Large", 0, REG_BINARY, reinterpret_cast<const BYTE*>(large.data()),
                                           static_cast<DWORD>(large.size()));
        setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_NE(result, ERROR_SUCCESS);
        // The values before the failure are no help: the whole batch is lost.
        EXPECT_FALSE(batch.Commit());
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
      }
      RegCloseKey(key);
    }
    // As before the batch, in this process and for the other connection.
    EXPECT_EQ(Value(u"First"), "1");
    EXPECT_EQ(Value(u"Second"), std::nullopt);
    HKEY deeper = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Batch Test\\Inner\\Deeper", 0, 0, &deeper), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(other.First(), 1);
    EXPECT_EQ(other.Values(), 1);
    EXPECT_EQ(other.Count("SELECT count(*) FROM keys WHERE name = 'Deeper'"), 0);
    EXPECT_EQ(other.Count("SELECT count(*) FROM vals WHERE name = 'Large'"), 0);
  }
  // The registry writes on afterwards, in a batch or one by one.
  quorix::RegistryWriteBatch batch;
  ASSERT_TRUE(batch.ok());
  key = CreateKey();
  ASSERT_EQ(SetNumber(key, u"Second", 5), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(other.Values(), 2);
}

TEST_F(RegistryBatchTest, SettingsReadInsideABatchThatIsTakenBackAreNotKept) {
  // Formatting reads the user's settings through a cache; what it read of a
  // batch that was taken back must not outlive the batch.
  auto separator = [] {
    WCHAR text[16] = {};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, text, 16);
    return length > 0 ? std::u16string(text) : std::u16string(u"<error>");
  };
  const std::u16string before = separator();
  ASSERT_NE(before, u"<error>");
  {
    quorix::RegistryWriteBatch batch;
    ASSERT_TRUE(batch.ok());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string dash = u"#";
    ASSERT_EQ(RegSetValueExW(key, u"sDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(dash.c_str()), 2 * sizeof(WCHAR)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(separator(), u"#");
  }
  EXPECT_EQ(separator(), before);
}

}  // namespace
