// The device's stores as the device tool meets them (see store_files.h).
#include "store_files.h"

#include <sqlite3.h>

#include <string>
#include <system_error>

#include "tool_error.h"

namespace quorix::device_tool {

namespace fs = std::filesystem;

// Turns the platform's verdict on a store into text or an exception: StoreProblem returns the
// cause, empty when there is none, and RequireSoundStore throws it as a StoreError. OpenSqliteFile
// does not run that check itself.
const char* StoreTitle(DeviceStore store) { return store == DeviceStore::Registry ? "registry" : "object store"; }

std::string StoreProblem(DeviceStore store) {
  std::string cause = DeviceStoreProblem(store);
  std::error_code error;
  // The error_code overload keeps a failed status call from throwing; a denied path is not
  // not_found, so it gets no hint.
  if (!cause.empty() && fs::status(DeviceStoreFile(store), error).type() == fs::file_type::not_found) {
    cause += " (quorix-device create makes a device)";
  }
  return cause;
}

void RequireSoundStore(DeviceStore store) {
  if (const std::string cause = StoreProblem(store); !cause.empty()) {
    throw StoreError(std::string("the ") + StoreTitle(store) + " " + DeviceStoreFile(store).string() + " " + cause);
  }
}

// Statements must be finalized first, or sqlite3_close returns SQLITE_BUSY and leaves the
// connection open.
void CloseSqlite::operator()(sqlite3* db) const { sqlite3_close(db); }

SqliteConnection OpenSqliteFile(const fs::path& file, int flags) {
  sqlite3* opened = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &opened, flags, nullptr);
  // Owned before code is checked, since a failed open usually still yields a handle that needs
  // closing and holds the message; it is null only when memory ran out, hence sqlite3_errstr.
  SqliteConnection db(opened);
  if (code != SQLITE_OK) {
    throw ToolError("opening " + file.string() + ": " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)));
  }
  // Milliseconds, set per connection; without it a locked database fails at once.
  sqlite3_busy_timeout(db.get(), 5000);
  return db;
}

}  // namespace quorix::device_tool
