// The device's stores are made only by CreateDeviceStores: the registry and the
// object store calls on a device whose store is missing, empty or not a store
// fail with an error and leave the file as it was, and DeviceStoreProblem
// names the file and the cause, for each store on its own, without dropping a
// lock this process holds on the file. Creating keeps a store that is there
// and refuses to replace a file that is not one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/device_stores.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "platform/registry.h"
#include "temp_device.h"

namespace {

namespace fs = std::filesystem;
using quorix::testing::TempDevice;

DWORD OpenContactsError() {
  CEOID oid = 0;
  SetLastError(0);
  HANDLE handle = CeOpenDatabase(&oid, u"Contacts Database", 0, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

LONG OpenSoftwareKey() {
  HKEY key = nullptr;
  const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &key);
  if (result == ERROR_SUCCESS) RegCloseKey(key);
  return result;
}

TEST(DeviceStores, CallsOnAStoreThatIsNotThereOrNotAStoreFailAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    DWORD error;
    const char* cause;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, ERROR_PATH_NOT_FOUND, "the file does not exist"},
      {"empty", [](const fs::path& file) { std::ofstream{file}; }, ERROR_FILE_CORRUPT, "the file is empty"},
      {"some other file", [](const fs::path& file) { std::ofstream{file} << std::string(5000, 'x'); }, ERROR_FILE_CORRUPT,
       "the file is not a SQLite database"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    TempDevice device(TempDevice::Bare);
    const fs::path store = device.path() / "objectstore.db", registry = device.path() / "registry.db";
    each.make(store);
    each.make(registry);
    const bool existed = fs::exists(store);
    const auto size = existed ? fs::file_size(store) : 0;

    EXPECT_EQ(OpenContactsError(), each.error);
    EXPECT_EQ(CeCreateDatabase(u"Contacts Database", 0, 0, nullptr), 0u);
    EXPECT_EQ(static_cast<DWORD>(OpenSoftwareKey()), each.error);
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Made", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    const std::string problem = quorix::DeviceStoreProblem();
    EXPECT_EQ(problem.rfind(registry.string() + ": " + each.cause, 0), 0u) << problem;

    EXPECT_EQ(fs::exists(store), existed);
    EXPECT_EQ(fs::exists(registry), existed);
    if (existed) {
      EXPECT_EQ(fs::file_size(store), size);
      EXPECT_EQ(fs::file_size(registry), size);
    }
  }
}

TEST(DeviceStores, CreatingMakesWhatIsMissingKeepsAStoreAndRefusesAnotherFile) {
  TempDevice device(TempDevice::Bare);
  EXPECT_EQ(quorix::DeviceStoreProblem(), (device.path() / "registry.db").string() + ": the file does not exist");
  ASSERT_TRUE(quorix::CreateDeviceStores());
  EXPECT_EQ(quorix::DeviceStoreProblem(), "");
  const CEOID contacts = CeCreateDatabase(u"Contacts Database", 0, 0, nullptr);
  ASSERT_NE(contacts, 0u);
  // Once more: the store and its database stay.
  ASSERT_TRUE(quorix::CreateDeviceStores());
  EXPECT_EQ(OpenContactsError(), ERROR_SUCCESS);

  TempDevice other(TempDevice::Bare);
  const fs::path foreign = other.path() / "objectstore.db";
  std::ofstream{foreign} << std::string(5000, 'x');
  std::string problem;
  SetLastError(0);
  EXPECT_FALSE(quorix::CreateDeviceStores(&problem));
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
  EXPECT_EQ(problem, foreign.string() + ": the file is not a SQLite database");
  EXPECT_EQ(fs::file_size(foreign), 5000u);
}

// A whole SQLite database of some other program: a table over several pages,
// every page in the file.
void WriteForeignDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "PRAGMA page_size=4096; CREATE TABLE notes(text);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                         "  INSERT INTO notes SELECT printf('%0100d', i) FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

void Overwrite(const fs::path& file, std::streamoff offset, const std::string& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(offset);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DeviceStores, EachStoreSaysWhatIsWrongWithItsFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;  // of a whole foreign database
    std::function<std::string(std::uintmax_t size, const std::string& kind)> cause;
  };
  const Case cases[] = {
      {"cut to 100 bytes", [](const fs::path& file) { fs::resize_file(file, 100); },
       [](std::uintmax_t size, const std::string&) { return "is cut short: 100 of the " + std::to_string(size) + " bytes its header gives"; }},
      {"cut to half", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       [](std::uintmax_t size, const std::string&) {
         return "is cut short: " + std::to_string(size / 2) + " of the " + std::to_string(size) + " bytes its header gives";
       }},
      {"cut inside the header", [](const fs::path& file) { fs::resize_file(file, 40); },
       [](std::uintmax_t, const std::string&) { return std::string("is cut short: 40 bytes, less than a database's header"); }},
      {"header overwritten", [](const fs::path& file) { Overwrite(file, 0, "not SQLite at al"); },
       [](std::uintmax_t, const std::string&) { return std::string("is not a SQLite database"); }},
      {"first page overwritten", [](const fs::path& file) { Overwrite(file, 100, std::string(3996, '\xAB')); },
       [](std::uintmax_t, const std::string&) { return std::string("is damaged (database disk image is malformed)"); }},
      {"whole, of another program", [](const fs::path&) {},
       [](std::uintmax_t, const std::string& kind) { return "holds no " + kind + " (it is not a store of a device)"; }},
      {"a folder", [](const fs::path& file) { fs::remove(file), fs::create_directory(file); },
       [](std::uintmax_t, const std::string&) { return std::string("is a folder, not a file"); }},
  };
  for (const quorix::DeviceStore store : {quorix::DeviceStore::Registry, quorix::DeviceStore::Objects}) {
    const bool registry = store == quorix::DeviceStore::Registry;
    for (const Case& each : cases) {
      SCOPED_TRACE(std::string(registry ? "registry: " : "object store: ") + each.what);
      TempDevice device(TempDevice::Bare);
      const fs::path file = quorix::DeviceStoreFile(store);
      ASSERT_EQ(file, device.path() / (registry ? "registry.db" : "objectstore.db"));
      WriteForeignDatabase(file);
      const std::uintmax_t size = fs::file_size(file);
      each.damage(file);
      const std::string bytes = fs::is_regular_file(file) ? Bytes(file) : "";
      const std::string cause = each.cause(size, registry ? "registry" : "object store");
      const std::string problem = file.string() + ": the file " + cause;

      // Creating refuses it, in the same words; the other store is made only
      // when the registry was made first.
      std::string created;
      EXPECT_FALSE(quorix::CreateDeviceStores(&created));
      EXPECT_EQ(created, problem);
      EXPECT_EQ(quorix::DeviceStoreProblem(store), cause);
      if (registry) {
        EXPECT_EQ(quorix::DeviceStoreProblem(quorix::DeviceStore::Objects), "does not exist");
      } else {
        EXPECT_EQ(quorix::DeviceStoreProblem(quorix::DeviceStore::Registry), "");
      }
      EXPECT_EQ(quorix::DeviceStoreProblem(), problem);
      if (fs::is_regular_file(file)) {
        EXPECT_EQ(Bytes(file), bytes) << "the file was written";
      }
    }
  }
}

// Whether another process sees a read lock on the bytes SQLite locks for a
// reader of file: this process's own locks never conflict with its own asking.
bool OtherProcessSeesReadLock(const fs::path& file) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // SQLite's shared lock: a read lock over 510 bytes, two past its pending byte.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000 + 2;
    lock.l_len = 510;
    const bool seen = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_RDLCK;
    ::_exit(seen ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The locks SQLite takes belong to the process and the file: a look at the
// file that closed a descriptor of its own would drop the lock a connection
// of this process holds, and another process could then write or fold back
// the log under it.
TEST(DeviceStores, SayingWhatIsWrongKeepsTheLocksThisProcessHolds) {
  for (const quorix::DeviceStore store : {quorix::DeviceStore::Registry, quorix::DeviceStore::Objects}) {
    SCOPED_TRACE(store == quorix::DeviceStore::Registry ? "registry" : "object store");
    TempDevice device(TempDevice::Bare);
    const fs::path file = quorix::DeviceStoreFile(store);
    WriteForeignDatabase(file);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM notes;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(OtherProcessSeesReadLock(file)) << "the reader holds no lock to keep";

    EXPECT_NE(quorix::DeviceStoreProblem(store).find("holds no"), std::string::npos);
    EXPECT_TRUE(OtherProcessSeesReadLock(file)) << "the reader's lock was dropped";

    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
  }
}

}  // namespace
