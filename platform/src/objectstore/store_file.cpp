// Looking at a store's file for what keeps it from being a store (see store_file.h).
#include "objectstore/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorix::sqlite {
namespace {

// The first 100 bytes of every SQLite database file, which open with these 16.
constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The header's own count of pages times the page size, when the header says
// that count is current (writers that keep the count say so by the "valid
// for" number matching the change counter); 0 when it cannot be known.
std::uint64_t SizeTheHeaderGives(const std::array<unsigned char, kHeaderSize>& header) {
  std::uint32_t pageSize = BigEndian(&header[16], 2);
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = BigEndian(&header[28], 4);
  const bool current = BigEndian(&header[24], 4) == BigEndian(&header[92], 4);
  return current ? std::uint64_t{pageSize} * pages : 0;
}

}  // namespace

bool CheckFileBeforeOpen(const std::filesystem::path& file, OpenMode mode) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    const int error = errno;
    if (error == ENOENT && mode == OpenMode::Create) return true;
    if (error == ENOENT) throw StoreFileError(SQLITE_CANTOPEN, "does not exist");
    throw StoreFileError(error == EACCES ? SQLITE_PERM : SQLITE_CANTOPEN,
                         std::string("cannot be reached: ") + std::strerror(error));
  }
  if (S_ISDIR(status.st_mode)) throw StoreFileError(SQLITE_CANTOPEN, "is a folder, not a file");
  if (!S_ISREG(status.st_mode)) throw StoreFileError(SQLITE_CANTOPEN, "is not a regular file");
  // Asked of the file system, not found by opening the file (see store_file.h).
  if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0) {
    const int error = errno;
    throw StoreFileError(error == EACCES || error == EPERM ? SQLITE_PERM : SQLITE_CANTOPEN,
                         std::string("cannot be read: ") + std::strerror(error));
  }
  if (status.st_size == 0 && mode != OpenMode::Create) throw StoreFileError(SQLITE_NOTADB, "is empty (0 bytes)");
  return status.st_size == 0;
}

std::optional<std::string> HeaderProblem(sqlite3* db, const std::filesystem::path& file) {
  // SQLite's unix layer keeps the descriptors of a file open while any of
  // the process's connections holds a lock on it, so reading through its own
  // is safe where opening and closing one of ours is not.
  sqlite3_file* handle = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle || !handle->pMethods) {
    return std::nullopt;
  }
  sqlite3_int64 size = 0;
  if (handle->pMethods->xFileSize(handle, &size) != SQLITE_OK || size <= 0) return std::nullopt;
  std::array<unsigned char, kHeaderSize> header{};
  const auto got = static_cast<std::size_t>(std::min<sqlite3_int64>(size, kHeaderSize));
  if (handle->pMethods->xRead(handle, header.data(), static_cast<int>(got), 0) != SQLITE_OK) return std::nullopt;
  if (std::memcmp(header.data(), kMagic, std::min(got, sizeof kMagic)) != 0) return "is not a SQLite database";
  if (got < kHeaderSize) return "is cut short: " + std::to_string(size) + " bytes, less than a database's header";
  // A log that is not yet folded back may hold the pages past the file's end.
  const std::uint64_t expected = SizeTheHeaderGives(header);
  if (expected > static_cast<std::uint64_t>(size) && !HasLogContent(file)) {
    return "is cut short: " + std::to_string(size) + " of the " + std::to_string(expected) + " bytes its header gives";
  }
  return std::nullopt;
}

bool HasLogContent(const std::filesystem::path& file) {
  struct stat status {};
  return ::stat((file.native() + "-wal").c_str(), &status) == 0 && status.st_size > 0;
}

}  // namespace quorix::sqlite
