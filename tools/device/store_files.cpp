// Looking at a store file before SQLite opens it (see store_files.h).
#include "store_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/device_folder.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

// The first 100 bytes of every SQLite database file.
constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

bool HasWriteAheadLog(const fs::path& file) {
  struct stat info {};
  const fs::path log = file.string() + "-wal";
  return ::stat(log.c_str(), &info) == 0 && info.st_size > 0;
}

// The header's own count of pages times the page size, when the header says
// that count is current (it is kept only by writers that update it, which the
// "valid for" number tells); 0 when it cannot be known.
std::uint64_t SizeTheHeaderGives(const std::array<unsigned char, kHeaderSize>& header) {
  std::uint32_t pageSize = BigEndian(&header[16], 2);
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = BigEndian(&header[28], 4);
  const bool current = BigEndian(&header[24], 4) == BigEndian(&header[92], 4);
  return current ? std::uint64_t{pageSize} * pages : 0;
}

}  // namespace

fs::path StoreFile(Store store) { return DeviceFolder() / (store == Store::Registry ? "registry.db" : "objectstore.db"); }

const char* StoreTitle(Store store) { return store == Store::Registry ? "registry" : "object store"; }

std::optional<std::string> StoreFileProblem(const fs::path& file, bool mustExist) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      if (!mustExist) return std::nullopt;
      return std::string("does not exist (quorix-device create makes a device)");
    }
    return std::string("cannot be looked at: ") + std::strerror(errno);
  }
  if (!S_ISREG(info.st_mode)) return std::string("is not a file");
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  std::array<unsigned char, kHeaderSize> header{};
  const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  const int readError = errno;
  ::close(fd);
  if (got < 0) return std::string("cannot be read: ") + std::strerror(readError);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0) return std::string("is empty (0 bytes)");
  const std::size_t compared = std::min<std::size_t>(static_cast<std::size_t>(got), sizeof kMagic);
  if (std::memcmp(header.data(), kMagic, compared) != 0) return std::string("is not a SQLite database");
  if (static_cast<std::size_t>(got) < kHeaderSize) {
    return "is cut short: " + std::to_string(size) + " bytes, less than a database's header";
  }
  // A log that is not yet folded back may hold pages past the file's end.
  const std::uint64_t expected = SizeTheHeaderGives(header);
  if (expected > size && !HasWriteAheadLog(file)) {
    return "is cut short: " + std::to_string(size) + " of the " + std::to_string(expected) + " bytes its header gives";
  }
  return std::nullopt;
}

void RequireSoundStore(Store store, bool mustExist) {
  const fs::path file = StoreFile(store);
  if (auto problem = StoreFileProblem(file, mustExist)) {
    throw StoreError(std::string("the ") + StoreTitle(store) + " " + file.string() + " " + *problem);
  }
}

void CloseSqlite::operator()(sqlite3* db) const { sqlite3_close(db); }

SqliteConnection OpenSqliteFile(const fs::path& file, int flags) {
  sqlite3* opened = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &opened, flags, nullptr);
  SqliteConnection db(opened);
  if (code != SQLITE_OK) {
    throw ToolError("opening " + file.string() + ": " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)));
  }
  sqlite3_busy_timeout(db.get(), 5000);
  return db;
}

}  // namespace quorix::device_tool
