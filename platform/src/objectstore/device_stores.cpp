// Making the device's stores and saying why one cannot be opened.
#include "platform/device_stores.h"

#include "objectstore/database_object.h"
#include "objectstore/store_tables.h"
#include "platform/device_folder.h"
#include "platform/kernel.h"
#include "registry/registry_store.h"

namespace quorix {
namespace {

std::string Problem(const std::filesystem::path& file, const std::string& cause) { return file.string() + ": " + cause; }

}  // namespace

// Any value other than Registry gets objectstore.db.
std::filesystem::path DeviceStoreFile(DeviceStore store) {
  return DeviceFolder() / (store == DeviceStore::Registry ? "registry.db" : "objectstore.db");
}

// Stops at the first failure, leaving the last error set and, if problem is not null, the path and
// cause in it. A registry file made before the object store fails is not removed here. Exceptions
// other than SqliteError pass through to the caller.
bool CreateDeviceStores(std::string* problem) {
  for (const auto& [store, create] : {std::pair{DeviceStore::Registry, &registry::CreateRegistryFile},
                                      std::pair{DeviceStore::Objects, &objectstore::CreateObjectStoreFile}}) {
    const std::filesystem::path file = DeviceStoreFile(store);
    try {
      create(file);
    } catch (const sqlite::SqliteError& error) {
      SetLastError(sqlite::TranslateSqliteError(error));
      if (problem) *problem = Problem(file, error.what());
      return false;
    }
  }
  return true;
}

// An empty result means the store opened. Otherwise the text is a predicate without a subject,
// which the overload below completes with the path and "the file ".
std::string DeviceStoreProblem(DeviceStore store) {
  try {
    if (store == DeviceStore::Registry) {
      registry::OpenCurrentRegistry();
    } else {
      const std::shared_ptr<objectstore::Store>& objects = objectstore::CurrentStore();
      // The callback reads nothing: running it at all requires a Connection, so a failure to get
      // one is thrown here.
      objectstore::WithReader(*objects, [](objectstore::Connection&) { return true; });
    }
  } catch (const sqlite::StoreFileError& error) {
    return error.cause();
  } catch (const sqlite::SqliteError& error) {
    return std::string("cannot be opened: ") + error.what();
  }
  return {};
}

std::string DeviceStoreProblem() {
  for (DeviceStore store : {DeviceStore::Registry, DeviceStore::Objects}) {
    // Only the first failing store is reported, for example "<folder>/registry.db: the file cannot
    // be opened: disk I/O error".
    if (std::string cause = DeviceStoreProblem(store); !cause.empty()) return Problem(DeviceStoreFile(store), "the file " + cause);
  }
  return {};
}

}  // namespace quorix
