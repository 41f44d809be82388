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

bool CreateDeviceStores(std::string* problem) {
  const std::filesystem::path& folder = DeviceFolder();
  for (const auto& [file, create] : {std::pair{folder / "registry.db", &registry::CreateRegistryFile},
                                     std::pair{folder / "objectstore.db", &objectstore::CreateObjectStoreFile}}) {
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

std::string DeviceStoreProblem() {
  if (auto cause = registry::CurrentRegistryFailure()) return Problem(DeviceFolder() / "registry.db", *cause);
  try {
    const std::shared_ptr<objectstore::Store>& store = objectstore::CurrentStore();
    objectstore::WithReader(*store, [](objectstore::Connection&) { return true; });
  } catch (const sqlite::SqliteError& error) {
    return Problem(DeviceFolder() / "objectstore.db", error.what());
  }
  return {};
}

}  // namespace quorix
