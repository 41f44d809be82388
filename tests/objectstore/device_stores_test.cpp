// The device's stores are made only by CreateDeviceStores: the registry and the
// object store calls on a device whose store is missing, empty or not a store
// fail with an error and leave the file as it was, and DeviceStoreProblem
// names the file and the cause. Creating keeps a store that is there and
// refuses to replace a file that is not one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
       "the file is not a store"},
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
  EXPECT_EQ(problem, foreign.string() + ": the file is not a store (file is not a database)");
  EXPECT_EQ(fs::file_size(foreign), 5000u);
}

}  // namespace
