// Platform calls of quorix-device, with failures turned into ToolErrors.
#include "device_access.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/device_folder.h"
#include "platform/device_paths.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/kernel.h"
#include "store_files.h"
#include "test_kill_point.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Key and value names are at most 255 units; data sizes are asked for.
constexpr DWORD kNameCapacity = 256;

std::string Narrow(WideStringView text) { return WideToUtf8(text); }

// The words for a platform error code, or null for a code without words of its own.
const char* PlatformErrorName(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid handle";
    case ERROR_INVALID_DATA:
    case ERROR_FILE_CORRUPT: return "the store's data is damaged or not a store's";
    case ERROR_WRITE_FAULT: return "the disk could not be written or read";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_SHARING_VIOLATION: return "in use by another program";
    case ERROR_FILENAME_EXCED_RANGE: return "path longer than 259 characters";
    case ERROR_INVALID_NAME: return "invalid name";
    case ERROR_DUP_NAME: return "name already taken";
    case ERROR_DATABASE_FULL: return "database full (65,535 records)";
    case ERROR_KEY_DELETED: return "key deleted";
    case ERROR_DISK_FULL: return "disk full";
    default: return nullptr;
  }
}

// "access denied (error 5)".
std::string PlatformErrorText(DWORD error) {
  const char* name = PlatformErrorName(error);
  return std::string(name ? name : "error") + " (error " + std::to_string(error) + ")";
}

// For the registry calls, which return their error code directly; the database and file calls
// leave theirs in GetLastError instead.
void Check(LONG result, const std::string& what) {
  if (result != ERROR_SUCCESS) ThrowPlatformError(what, static_cast<DWORD>(result));
}

}  // namespace

void ThrowPlatformError(const std::string& what, DWORD error) { throw ToolError(what + ": " + PlatformErrorText(error)); }

RegistryPath ParseRegistryPath(const std::string& path) {
  const std::size_t cut = path.find('\\');
  const std::string root = path.substr(0, cut);
  std::string below = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  while (!below.empty() && below.back() == '\\') below.pop_back();
  // The comparison is exact, so roots must be in capitals.
  auto is = [&](const char* a, const char* b) { return root == a || root == b; };
  if (is("HKEY_LOCAL_MACHINE", "HKLM")) return {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", Utf8ToWide(below)};
  if (is("HKEY_CURRENT_USER", "HKCU")) return {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", Utf8ToWide(below)};
  if (is("HKEY_CLASSES_ROOT", "HKCR")) return {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", Utf8ToWide(below)};
  throw ToolError("unknown registry root in '" + path + "' (use HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT)");
}

// Opens the key, or creates it if asked. The description is built first because the error messages
// of the other methods use it.
RegistryKey::RegistryKey(const RegistryPath& path, bool create)
    : description_(path.rootName + (path.subKey.empty() ? "" : "\\" + Narrow(path.subKey))) {
  LONG result = create ? RegCreateKeyExW(path.root, path.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                       : RegOpenKeyExW(path.root, path.subKey.c_str(), 0, KEY_ALL_ACCESS, &key_);
  // When only opening, a missing key is an expected answer: the handle stays null and the caller
  // must check before using the key. Other errors throw.
  if (result == ERROR_FILE_NOT_FOUND && !create) {
    key_ = nullptr;
    return;
  }
  Check(result, "registry key " + description_);
}

RegistryKey::~RegistryKey() {
  if (key_) RegCloseKey(key_);
}

// Asks twice for each index, first for the name and data size, then for the data in a buffer of
// that size. The key must be open.
std::vector<RegistryValue> RegistryKey::Values() const {
  std::vector<RegistryValue> values;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameCapacity];
    DWORD nameLength = kNameCapacity, type = 0, size = 0;
    LONG result = RegEnumValueW(key_, index, name, &nameLength, nullptr, &type, nullptr, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    Check(result, "values of " + description_);
    RegistryValue value{WideString(name, nameLength), type, std::vector<BYTE>(size)};
    // The first call replaced the capacity with the actual name length, which leaves no room for
    // the terminating zero, so it must be reset before the second call.
    nameLength = kNameCapacity;
    Check(RegEnumValueW(key_, index, name, &nameLength, nullptr, &value.type, value.data.data(), &size),
          "values of " + description_);
    // Keeps just the bytes the second call reported.
    value.data.resize(size);
    values.push_back(std::move(value));
  }
  return values;
}

// One call per index is enough, since the buffer holds the longest name. The names are collected
// first, so a caller can then change the keys without shifting the enumeration.
std::vector<WideString> RegistryKey::SubKeys() const {
  std::vector<WideString> keys;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameCapacity];
    DWORD nameLength = kNameCapacity;
    LONG result = RegEnumKeyExW(key_, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    Check(result, "sub-keys of " + description_);
    keys.emplace_back(name, nameLength);
  }
  return keys;
}

// Leaves value untouched when it returns false.
bool RegistryKey::Get(WideStringView name, RegistryValue& value) const {
  // Found through the list of values, so the name comes back as it was first spelt.
  for (auto& candidate : Values()) {
    if (DeviceNamesEqual(candidate.name, name)) {
      value = std::move(candidate);
      return true;
    }
  }
  return false;
}

// The bytes are stored exactly as given, so a string value must already include its terminating
// zero.
void RegistryKey::Set(const RegistryValue& value) {
  Check(RegSetValueExW(key_, value.name.c_str(), 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
        "setting '" + Narrow(value.name) + "' in " + description_);
}

// Returns false for a missing value and throws for other failures, so callers can word the first
// case themselves. The view is copied because the platform needs a zero-terminated name.
bool RegistryKey::Delete(WideStringView name) {
  LONG result = RegDeleteValueW(key_, WideString(name).c_str());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  Check(result, "deleting '" + Narrow(name) + "' in " + description_);
  return true;
}

bool DeleteRegistryKey(const RegistryPath& path) {
  // An empty sub-key would aim the deletion at the root itself.
  if (path.subKey.empty()) throw ToolError("a registry root cannot be deleted");
  LONG result = RegDeleteKeyW(path.root, path.subKey.c_str());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  Check(result, "deleting " + path.rootName + "\\" + Narrow(path.subKey));
  return true;
}

std::vector<DatabaseSummary> ListDatabases() {
  std::vector<DatabaseSummary> list;
  HANDLE enumeration = CeFindFirstDatabase(0);
  if (enumeration == INVALID_HANDLE_VALUE) {
    // The store's file, and what its open gave: the command cannot go on.
    throw StoreError(std::string("the ") + StoreTitle(DeviceStore::Objects) + " " + DeviceStoreFile(DeviceStore::Objects).string() +
                     " cannot be opened: " + PlatformErrorText(GetLastError()));
  }
  while (CEOID oid = CeFindNextDatabase(enumeration)) {
    CEOIDINFO info{};
    if (!CeOidGetInfo(oid, &info)) continue;  // deleted meanwhile
    list.push_back({oid, WideString(info.infDatabase.szDbaseName), info.infDatabase.dwDbaseType, info.infDatabase.wNumRecords});
  }
  CloseHandle(enumeration);
  return list;
}

// Returns 0 for no match, which no real object id uses, so the result can be tested like a
// boolean.
CEOID FindDatabase(WideStringView name) {
  for (const auto& db : ListDatabases()) {
    if (quorix::DeviceNamesEqual(db.name, name)) return db.oid;
  }
  return 0;
}

// An existing database is returned as it is; type matters only when a new one is created.
CEOID EnsureDatabase(WideStringView name, DWORD type) {
  if (CEOID existing = FindDatabase(name)) return existing;
  CEOID oid = CeCreateDatabase(WideString(name).c_str(), type, 0, nullptr);
  if (!oid) ThrowPlatformError("creating database '" + Narrow(name) + "'", GetLastError());
  return oid;
}

void DeleteDatabase(WideStringView name) {
  CEOID oid = FindDatabase(name);
  if (!oid) throw ToolError("no database named '" + Narrow(name) + "'");
  if (!CeDeleteDatabase(oid)) ThrowPlatformError("deleting database '" + Narrow(name) + "'", GetLastError());
}

// If opening fails the constructor throws, so the destructor does not run and never sees the
// invalid handle. A missing database gets its own message, as it is usually a mistyped name.
OpenedDatabase::OpenedDatabase(WideStringView name, bool autoIncrement) : name_(Narrow(name)) {
  handle_ = CeOpenDatabase(&oid_, WideString(name).c_str(), 0, autoIncrement ? CEDB_AUTOINCREMENT : 0, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) throw ToolError("no database named '" + name_ + "'");
    ThrowPlatformError("opening database '" + name_ + "'", GetLastError());
  }
}

OpenedDatabase::~OpenedDatabase() { CloseHandle(handle_); }

// The platform allocates this memory from the local heap while reading, so it must be released
// with LocalFree; a null pointer is allowed.
OpenedDatabase::ReadBuffer::~ReadBuffer() { LocalFree(data); }

CEOID OpenedDatabase::Add(std::span<CEPROPVAL> values) {
  // Record id 0 asks for a new record.
  CEOID record = CeWriteRecordProps(handle_, 0, static_cast<WORD>(values.size()), values.data());
  if (!record) ThrowPlatformError("adding a record to '" + name_ + "'", GetLastError());
  return record;
}

// Updates the given record. A full database returns 0 instead of throwing, so the caller must
// check the result and can handle that case; other failures throw.
CEOID OpenedDatabase::Write(CEOID record, std::span<CEPROPVAL> values) {
  const CEOID written = CeWriteRecordProps(handle_, record, static_cast<WORD>(values.size()), values.data());
  if (written) return written;
  if (GetLastError() == ERROR_DATABASE_FULL) return 0;
  ThrowPlatformError("writing a record of '" + name_ + "'", GetLastError());
}

void OpenedDatabase::Delete(CEOID record) {
  if (!CeDeleteRecord(handle_, record)) ThrowPlatformError("deleting a record of '" + name_ + "'", GetLastError());
}

CEOID OpenedDatabase::ReadNext(ReadBuffer& buffer, WORD& count) {
  // The null property list asks for all properties. With reallocation allowed, the platform may
  // enlarge the buffer and update its pointer and size, so one buffer can serve a whole walk.
  // Moving on to the next record depends on auto-increment at opening.
  CEOID record = CeReadRecordProps(handle_, CEDB_ALLOWREALLOC, &count, nullptr, &buffer.data, &buffer.size);
  // Running out of records is the normal end and returns 0; other errors throw.
  if (!record && GetLastError() != ERROR_NO_MORE_ITEMS) ThrowPlatformError("reading '" + name_ + "'", GetLastError());
  return record;
}

void CheckpointDeviceStores() {
  for (DeviceStore store : {DeviceStore::Objects, DeviceStore::Registry}) {
    const std::filesystem::path file = DeviceStoreFile(store);
    if (!std::filesystem::exists(file)) continue;
    try {
      const SqliteConnection db = OpenSqliteFile(file, SQLITE_OPEN_READWRITE);
      sqlite3_busy_timeout(db.get(), 2000);
      sqlite3_exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    } catch (const ToolError&) {
      // A store that does not open has no log to fold in.
    }
  }
}

void CreateDeviceFolders(WideStringView folder) {
  // The added backslash makes the loop reach the last level too. "\My Documents\Trips" creates
  // "\My Documents" and then "\My Documents\Trips"; the search starts at 1 to pass over the
  // leading backslash.
  const WideString full = WideString(folder) + u"\\";
  for (std::size_t at = full.find(u'\\', 1); at != WideString::npos; at = full.find(u'\\', at + 1)) {
    const WideString level = full.substr(0, at);
    if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      ThrowPlatformError("creating folder " + Narrow(level), GetLastError());
    }
  }
}

void WriteDeviceFile(WideStringView path, std::span<const BYTE> bytes, bool createFolders) {
  const WideString full(path);
  if (createFolders) {
    const std::size_t last = full.rfind(u'\\');
    if (last != WideString::npos && last > 0) CreateDeviceFolders(WideStringView(full).substr(0, last));
  }
  const std::string what = "writing " + Narrow(full);
  const std::optional<std::filesystem::path> host = HostPathForDevicePath(full);
  if (!host) ThrowPlatformError(what, GetLastError());
  std::error_code error;
  if (std::filesystem::is_directory(*host, error) || host->filename().empty()) ThrowPlatformError(what, ERROR_ACCESS_DENIED);
  ReplaceFileWhole(*host, bytes, what);
}

// Takes a path on the host, unlike WriteDeviceFile, whose path belongs to the device.
std::vector<BYTE> ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw ToolError("cannot read file '" + hostPath + "'");
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// ---- files replaced whole -----------------------------------------------------

namespace {

constexpr char kPartialSuffix[] = ".partial";
constexpr std::size_t kSuffixLength = sizeof kPartialSuffix - 1;
constexpr std::size_t kRandomLength = 6;  // mkstemps' XXXXXX

// The temporary file, removed unless it was renamed into place.
class PartialFile {
 public:
  explicit PartialFile(const std::filesystem::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX" + kPartialSuffix)).string();
    fd_ = ::mkstemps(pattern.data(), static_cast<int>(kSuffixLength));
    if (fd_ >= 0) path_ = pattern;
  }
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file, reporting a failure of the close (a late write error).
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }
  void Renamed() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// The mode a new file gets: the old file's, else the usual one under the umask.
mode_t ModeFor(const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::span<const BYTE> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The words for the errno of a failed write.
std::string WriteErrorText(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would be larger than allowed";
    case EACCES:
    case EPERM: return "access denied";
    case EROFS: return "the device is on a read-only file system";
    case ENOENT: return "path not found";
    default: return std::strerror(error);
  }
}

}  // namespace

void ReplaceFileWhole(const std::filesystem::path& target, std::span<const BYTE> bytes, const std::string& what) {
  auto fail = [&](int error) { throw ToolError(what + ": " + WriteErrorText(error) + "; nothing was changed"); };
  PartialFile partial(target);
  if (partial.fd() < 0) fail(errno);
  if (::fchmod(partial.fd(), ModeFor(target)) != 0) fail(errno);
  if (!WriteAll(partial.fd(), bytes)) fail(errno);
  if (::fsync(partial.fd()) != 0) fail(errno);
  if (!partial.Close()) fail(errno);
  TestKillPoint("file-written");
  if (::rename(partial.path().c_str(), target.c_str()) != 0) fail(errno);
  partial.Renamed();
  SyncFolder(target.parent_path());
}

bool IsInterruptedWriteName(const std::string& fileName) {
  const std::size_t fixed = 1 + 1 + kRandomLength + kSuffixLength;  // ".", a name, ".XXXXXX", ".partial"
  return fileName.size() > fixed && fileName[0] == '.' &&
         fileName.compare(fileName.size() - kSuffixLength, kSuffixLength, kPartialSuffix) == 0 &&
         fileName[fileName.size() - kSuffixLength - kRandomLength - 1] == '.';
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: some file systems do not flush folders
  ::close(fd);
}

}  // namespace quorix::device_tool
