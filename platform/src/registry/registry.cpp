// The registry calls over RegistryStore: key handles, paths of sub-keys, and the
// platform's rules for sizes, buffers and error codes.
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/device_folder.h"
#include "platform/registry_batch.h"
#include "registry/change_stamp.h"
#include "registry/registry_store.h"

namespace quorix::registry {
namespace {

// The longest key or value name, in units.
constexpr std::size_t kMaxNameLength = 255;

// Process-wide state: the store of the current device and the keys opened
// through it. Handles are small numbers that never collide with the roots.
struct Registry {
  std::mutex mutex;
  std::unique_ptr<RegistryStore> store;
  std::unordered_map<UINT_PTR, KeyId> open;
  UINT_PTR nextHandle = 0x1000;
  std::uint64_t storesOpened = 0;
  // Write batches of this process committed or taken back, for the change
  // stamp: rows a batch took back were counted as changes, and what was read
  // of them is gone.
  std::uint64_t batchesEnded = 0;

  // Whether the batch made on the store of storesOpened `of` is still open.
  bool BatchOpen(std::uint64_t of) const { return store && storesOpened == of && store->database().inBatch(); }

  // The store of the device in use now; a test switching devices gets a fresh
  // store, and handles of the old device stop working, as does a batch open on
  // the old store.
  RegistryStore& Store() {
    auto file = DeviceFolder() / "registry.db";
    if (!store || store->database().file() != file) {
      // The old store is closed and the handles dropped before the new file is opened. If opening
      // throws, store stays empty and the next call tries again, and storesOpened has not moved.
      store.reset();
      open.clear();
      store = std::make_unique<RegistryStore>(file);
      ++storesOpened;
    }
    return *store;
  }

  // The roots have no entry in open: they map straight to their fixed ids and work without being
  // opened. Any other handle must be in the table, and nullopt becomes ERROR_INVALID_HANDLE in
  // WithKey.
  std::optional<KeyId> KeyOf(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return kClassesRoot;
    if (key == HKEY_CURRENT_USER) return kCurrentUser;
    if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
    auto it = open.find(reinterpret_cast<UINT_PTR>(key));
    if (it == open.end()) return std::nullopt;
    return it->second;
  }

  // Opening the same key twice gives two handles with an entry each, so closing one leaves the
  // other working.
  HKEY NewHandle(KeyId id) {
    UINT_PTR handle = nextHandle;
    nextHandle += 4;
    open.emplace(handle, id);
    return reinterpret_cast<HKEY>(handle);
  }
};

// How long a process that ends waits for other processes' registry
// transactions before it leaves its log to them.
constexpr int kFoldAtExitWaitMs = 200;

void FoldLogBackAtExit();

Registry& TheRegistry() {
  // Never destroyed: threads still running at exit may use the registry.
  static Registry* registry = [] {
    auto* made = new Registry;
    std::atexit(FoldLogBackAtExit);
    return made;
  }();
  return *registry;
}

// The registry's connection stays open to the end, so SQLite never folds its
// log back as it does when a connection closes: a process that wrote does it
// as it ends, so that the next one does not read the whole log again. One that
// only read leaves the file as it found it, and a call still running on
// another thread keeps the lock and the log.
void FoldLogBackAtExit() {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex, std::try_to_lock);
  if (!lock.owns_lock() || !registry.store) return;
  sqlite::Database& database = registry.store->database();
  if (database.TotalChanges() != 0) database.FoldLogBack(kFoldAtExitWaitMs);
}

// Runs body, turning store failures into the platform's codes.
template <class Body>
LONG Guarded(Body&& body) {
  try {
    return body();
  } catch (const sqlite::SqliteError& error) {
    return static_cast<LONG>(sqlite::TranslateSqliteError(error));
  } catch (const std::bad_alloc&) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Runs one registry call under the lock with its key resolved.
template <class Body>
LONG WithKey(HKEY key, Body&& body) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return Guarded([&]() -> LONG {
    RegistryStore& store = registry.Store();
    auto id = registry.KeyOf(key);
    if (!id) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return body(registry, store, *id);
  });
}

// The components of a sub-key path; empty components are skipped.
std::optional<std::vector<WideStringView>> SplitSubKey(LPCWSTR subKey) {
  // The parts are views into the caller's string, so they must not be kept after the registry call
  // returns. For example, \Software\\App gives Software and App, and an empty path gives an empty
  // list, which stands for the key itself.
  std::vector<WideStringView> parts;
  WideStringView path = WideView(subKey);
  std::size_t start = 0;
  // With <= the text after the last backslash is handled like any other part. For A\B the parts
  // start at 0 and 2, then start becomes 4, past the size of 3, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == WideStringView::npos) end = path.size();
    WideStringView part = path.substr(start, end - start);
    // One overlong component rejects the whole path before any table is touched: 255 units pass,
    // 256 do not.
    if (part.size() > kMaxNameLength) return std::nullopt;
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Walks the path from key; nullopt when a component is missing.
std::optional<KeyId> Resolve(RegistryStore& store, KeyId key, const std::vector<WideStringView>& parts) {
  // With no parts the starting key comes back unchecked, so callers test KeyExists first, in the
  // same transaction.
  std::optional<KeyId> current = key;
  for (auto part : parts) {
    current = store.FindChild(*current, part);
    if (!current) return std::nullopt;
  }
  return current;
}

LONG Code(DWORD error) { return static_cast<LONG>(error); }

// Copies data to the caller by the platform's rules: no buffer asks for the
// size only; a short buffer gets ERROR_MORE_DATA and the size needed.
LONG DeliverData(const StoredValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data && !dataSize) return Code(ERROR_INVALID_PARAMETER);
  // The type is delivered even when the buffer turns out too short, so a caller learns it along
  // with the size.
  if (type) *type = value.type;
  const auto needed = static_cast<DWORD>(value.data.size());
  if (!dataSize) return Code(ERROR_SUCCESS);
  // For a 10-byte value, a buffer of 4 gets ERROR_MORE_DATA, the size 10 and no bytes. A null
  // buffer with a size pointer gets 10 and ERROR_SUCCESS.
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return Code(ERROR_MORE_DATA);
  }
  // An empty value skips the copy, since the data pointer of an empty vector may be null.
  if (data && needed) std::memcpy(data, value.data.data(), needed);
  *dataSize = needed;
  return Code(ERROR_SUCCESS);
}

// Copies a name with its terminating zero into a buffer of *length units.
LONG DeliverName(const WideString& name, LPWSTR buffer, DWORD* length) {
  if (!buffer || !length) return Code(ERROR_INVALID_PARAMETER);
  // On the way in *length counts room for the terminating zero, on the way out it does not: a name
  // of 5 units needs a *length of at least 6 and sets it to 5.
  if (*length < name.size() + 1) {
    *length = static_cast<DWORD>(name.size());
    return Code(ERROR_MORE_DATA);
  }
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return Code(ERROR_SUCCESS);
}

// These are the handles KeyOf resolves without the table. Keep the two lists the same, or
// RegCloseKey would look for a root in open and report an invalid handle.
bool IsRoot(HKEY key) { return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE; }

}  // namespace

void OpenCurrentRegistry() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.Store();
}

std::optional<ChangeStamp> CurrentChangeStamp() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  try {
    sqlite::Database& database = registry.Store().database();
    return ChangeStamp{registry.storesOpened, database.TotalChanges(), database.DataVersion(), registry.batchesEnded};
  } catch (const sqlite::SqliteError&) {
    return std::nullopt;
  }
}

}  // namespace quorix::registry

using namespace quorix::registry;

quorix::RegistryWriteBatch::RegistryWriteBatch() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const LONG result = Guarded([&]() -> LONG {
    sqlite::Database& database = registry.Store().database();
    if (database.inBatch()) return Code(ERROR_INVALID_FUNCTION);
    database.BeginBatch();
    store_ = registry.storesOpened;
    return Code(ERROR_SUCCESS);
  });
  open_ = result == Code(ERROR_SUCCESS);
  if (!open_) SetLastError(static_cast<DWORD>(result));
}

quorix::RegistryWriteBatch::~RegistryWriteBatch() {
  if (!open_) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // A batch whose store was replaced went with it.
  if (!registry.BatchOpen(store_)) return;
  registry.store->database().RollbackBatch();
  ++registry.batchesEnded;
}

bool quorix::RegistryWriteBatch::Commit() {
  if (!open_) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  open_ = false;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!registry.BatchOpen(store_)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  ++registry.batchesEnded;
  const LONG result = Guarded([&] {
    registry.store->database().CommitBatch();
    return Code(ERROR_SUCCESS);
  });
  if (result != Code(ERROR_SUCCESS)) SetLastError(static_cast<DWORD>(result));
  return result == Code(ERROR_SUCCESS);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return Code(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  auto parts = SplitSubKey(subKey);
  if (!parts) return Code(ERROR_INVALID_PARAMETER);
  return WithKey(key, [&](Registry& registry, RegistryStore& store, KeyId id) {
    // An empty result means either that the key behind the handle is gone or that a component of
    // the path is missing. The second read below is there to tell these apart for the error code.
    auto found = store.database().Read([&]() -> std::optional<KeyId> {
      if (!store.KeyExists(id)) return std::nullopt;
      return Resolve(store, id, *parts);
    });
    if (!found) return Code(store.database().Read([&] { return store.KeyExists(id); }) ? ERROR_FILE_NOT_FOUND
                                                                                         : ERROR_KEY_DELETED);
    *result = registry.NewHandle(*found);
    return Code(ERROR_SUCCESS);
  });
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, PHKEY result,
                     DWORD* disposition) {
  if (!result) return Code(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  auto parts = SplitSubKey(subKey);
  if (!parts) return Code(ERROR_INVALID_PARAMETER);
  return WithKey(key, [&](Registry& registry, RegistryStore& store, KeyId id) {
    bool created = false;
    // The existence check and the creation of the whole path share one transaction, so a failure
    // part way leaves no half-made path.
    auto made = store.database().Write([&]() -> std::optional<KeyId> {
      if (!store.KeyExists(id)) return std::nullopt;
      KeyId current = id;
      created = false;
      // Each step overwrites created, so the last component decides. That is enough: once one
      // component is new, those below it are new too. An empty path skips the loop and reports
      // REG_OPENED_EXISTING_KEY.
      for (auto part : *parts) current = store.CreateChild(current, part, created);
      return current;
    });
    if (!made) return Code(ERROR_KEY_DELETED);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = registry.NewHandle(*made);
    return Code(ERROR_SUCCESS);
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    // The outer optional is empty when the key is gone, the inner one when the key has no such
    // value. Each gets its own error code below.
    auto value = store.database().Read([&]() -> std::optional<std::optional<StoredValue>> {
      if (!store.KeyExists(id)) return std::nullopt;
      return store.GetValue(id, WideView(valueName));
    });
    if (!value) return Code(ERROR_KEY_DELETED);
    if (!*value) return Code(ERROR_FILE_NOT_FOUND);
    return DeliverData(**value, type, data, dataSize);
  });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  // Null data with size 0 is allowed and stores an empty value.
  if (!data && dataSize) return Code(ERROR_INVALID_PARAMETER);
  if (WideLength(valueName) > kMaxNameLength) return Code(ERROR_INVALID_PARAMETER);
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    bool written = store.database().Write([&] {
      // The tables have no foreign key from a value to its key, so this check must stay in the
      // same transaction as the write. Otherwise another process could delete the key in between
      // and the value would be left without one.
      if (!store.KeyExists(id)) return false;
      store.SetValue(id, WideView(valueName), type, std::span<const BYTE>(data, data ? dataSize : 0));
      return true;
    });
    return Code(written ? ERROR_SUCCESS : ERROR_KEY_DELETED);
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    return Code(store.database().Write([&] {
      if (!store.KeyExists(id)) return ERROR_KEY_DELETED;
      return store.DeleteValue(id, WideView(valueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
  });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  auto parts = SplitSubKey(subKey);
  if (!parts) return Code(ERROR_INVALID_PARAMETER);
  // The key itself may not be deleted through this call, and a root never.
  if (parts->empty()) return Code(IsRoot(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    return Code(store.database().Write([&] {
      if (!store.KeyExists(id)) return ERROR_KEY_DELETED;
      auto target = Resolve(store, id, *parts);
      if (!target) return ERROR_FILE_NOT_FOUND;
      // Sub-keys go with the target. Handles open on deleted keys stay in the table: calls through
      // them return ERROR_KEY_DELETED, and they can still be closed.
      store.DeleteTree(*target);
      return ERROR_SUCCESS;
    }));
  });
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return Code(ERROR_SUCCESS);
  Registry& registry = TheRegistry();
  // Takes the lock directly instead of using WithKey, so closing needs no store and works even
  // when the database cannot be opened. A second close of the same handle finds no entry and gets
  // ERROR_INVALID_HANDLE.
  std::lock_guard lock(registry.mutex);
  return Code(registry.open.erase(reinterpret_cast<UINT_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, LPWSTR keyClass, DWORD* classLength,
                   FILETIME* lastWrite) {
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    auto child = store.database().Read([&]() -> std::optional<std::optional<WideString>> {
      if (!store.KeyExists(id)) return std::nullopt;
      // The index is a position among the present children, not a stable number. With A, B and C,
      // deleting A moves B to index 0, so a loop that deletes and then goes on to index 1 skips B.
      return store.ChildName(id, index);
    });
    if (!child) return Code(ERROR_KEY_DELETED);
    if (!*child) return Code(ERROR_NO_MORE_ITEMS);
    LONG result = DeliverName(**child, name, nameLength);
    // When the name does not fit, the class and time outputs are left as they were.
    if (result != Code(ERROR_SUCCESS)) return result;
    // Keys carry no class and no write time here.
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return result;
  });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  return WithKey(key, [&](Registry&, RegistryStore& store, KeyId id) {
    auto value = store.database().Read([&]() -> std::optional<std::optional<NamedValue>> {
      if (!store.KeyExists(id)) return std::nullopt;
      return store.ValueAt(id, index);
    });
    if (!value) return Code(ERROR_KEY_DELETED);
    if (!*value) return Code(ERROR_NO_MORE_ITEMS);
    LONG result = DeliverName((*value)->name, name, nameLength);
    if (result != Code(ERROR_SUCCESS)) return result;
    // The name has already been written here, so a short data buffer returns ERROR_MORE_DATA with
    // the name, type and needed size filled in.
    return DeliverData((*value)->value, type, data, dataSize);
  });
}
