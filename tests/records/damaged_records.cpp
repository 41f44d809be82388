// Damaging stored records straight in a test device's store file.
#include "damaged_records.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace records_test {

// Opens the device's store file directly through SQLite and overwrites the props blob of each
// listed record with two fixed bytes, reusing one prepared update inside a single transaction.
void DamageRecords(const std::filesystem::path& device, const std::vector<CEOID>& records) {
  sqlite3* store = nullptr;
  ASSERT_EQ(sqlite3_open((device / "objectstore.db").c_str(), &store), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(store, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(store, "UPDATE records SET props = x'0102' WHERE oid = ?", -1, &statement, nullptr),
            SQLITE_OK);
  for (CEOID record : records) {
    sqlite3_bind_int64(statement, 1, record);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // An UPDATE that matches no row still ends in SQLITE_DONE, so only the change count shows that
    // an id was absent.
    EXPECT_EQ(sqlite3_changes(store), 1) << "no record " << record;
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  EXPECT_EQ(sqlite3_exec(store, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(store);
}

}  // namespace records_test
