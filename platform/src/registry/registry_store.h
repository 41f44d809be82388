// The registry's tables in registry.db: a tree of keys under the three roots and
// the named values of each key. Names keep the spelling they were first given;
// lookups go through the folded form (files/name_fold.h), so "software" and
// "SOFTWARE" are one key. Every method runs inside a transaction that the caller
// opened on database().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "objectstore/sqlite_database.h"
#include "platform/wide_string.h"

namespace quorix::registry {

using KeyId = std::int64_t;

// Fixed ids of the root keys.
constexpr KeyId kClassesRoot = 1;
constexpr KeyId kCurrentUser = 2;
constexpr KeyId kLocalMachine = 3;

struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct NamedValue {
  WideString name;
  StoredValue value;
};

// Makes registry.db where it is missing or empty; keeps a store that is
// there. Throws when the file is something else (damaged, foreign).
void CreateRegistryFile(const std::filesystem::path& file);

// Opens the registry of the current device as its calls do (it then stays
// open); throws the SqliteError of a store that cannot be opened.
void OpenCurrentRegistry();

// The registry of a registry.db that exists: it never makes one. On a device
// that cannot be written it reads, and its writes fail.
class RegistryStore {
 public:
  explicit RegistryStore(const std::filesystem::path& file);

  sqlite::Database& database() { return db_; }

  bool KeyExists(KeyId key);
  std::optional<KeyId> FindChild(KeyId parent, WideStringView name);
  // The child, created when missing; created tells which.
  KeyId CreateChild(KeyId parent, WideStringView name, bool& created);
  // The index-th child in creation order, by its kept spelling.
  std::optional<WideString> ChildName(KeyId parent, std::uint32_t index);
  // Deletes the key, every key under it and all their values.
  void DeleteTree(KeyId key);

  std::optional<StoredValue> GetValue(KeyId key, WideStringView name);
  void SetValue(KeyId key, WideStringView name, DWORD type, std::span<const BYTE> data);
  bool DeleteValue(KeyId key, WideStringView name);
  // The index-th value in creation order.
  std::optional<NamedValue> ValueAt(KeyId key, std::uint32_t index);

 private:
  sqlite::Database db_;
};

}  // namespace quorix::registry
