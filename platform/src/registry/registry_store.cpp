// SQL of the registry tables. Every statement binds its values as parameters.
#include "registry/registry_store.h"

#include "files/name_fold.h"

namespace quorix::registry {
namespace {

// AUTOINCREMENT keeps a deleted key's id from being given to a new key, so a
// handle still open on the deleted key can never reach the new one.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, folded);
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, folded);
INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES
  (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
  (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
  (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');
)sql";

constexpr const char* kTables[] = {"keys", "vals"};
const sqlite::StoreSchema kRegistry{"registry", kTables, kSchema};

// Rows are stored and searched by this form. Changing the folding would make existing rows
// unreachable under names that now fold differently.
std::string Folded(WideStringView name) { return WideToUtf8(FoldName(name)); }

// Expects the data column right after the type column. The bytes are copied because SQLite's blob
// memory lasts only until the statement is stepped or reset.
StoredValue ValueFromRow(const sqlite::Statement& row, int typeColumn) {
  auto bytes = row.Blob(typeColumn + 1);
  return StoredValue{static_cast<DWORD>(row.Int(typeColumn)), std::vector<BYTE>(bytes.begin(), bytes.end())};
}

}  // namespace

RegistryStore::RegistryStore(const std::filesystem::path& file) : db_(file, kRegistry, sqlite::OpenMode::Write) {}

void CreateRegistryFile(const std::filesystem::path& file) {
  sqlite::Database made(file, kRegistry, sqlite::OpenMode::Create);
}

// The roots have rows of their own, so they pass this test like other keys.
bool RegistryStore::KeyExists(KeyId key) {
  auto& q = db_.Prepare("SELECT 1 FROM keys WHERE id = ?1");
  q.Bind(1, key);
  return q.Step();
}

std::optional<KeyId> RegistryStore::FindChild(KeyId parent, WideStringView name) {
  auto& q = db_.Prepare("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  q.Bind(1, parent).Bind(2, Folded(name));
  if (!q.Step()) return std::nullopt;
  return q.Int(0);
}

KeyId RegistryStore::CreateChild(KeyId parent, WideStringView name, bool& created) {
  // An existing key is returned untouched and so keeps its first spelling. Lookup and insert rely
  // on the caller's write transaction, or another process could add the same name between them and
  // the insert would break the unique index.
  if (auto existing = FindChild(parent, name)) {
    created = false;
    return *existing;
  }
  auto& q = db_.Prepare("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
  q.Bind(1, parent).Bind(2, WideToUtf8(name)).Bind(3, Folded(name));
  q.Step();
  created = true;
  // Must directly follow the insert, since a later insert on this connection would replace the id.
  return db_.LastInsertRowId();
}

std::optional<WideString> RegistryStore::ChildName(KeyId parent, std::uint32_t index) {
  auto& q = db_.Prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  q.Bind(1, parent).Bind(2, static_cast<std::int64_t>(index));
  if (!q.Step()) return std::nullopt;
  return Utf8ToWide(q.Text(0));
}

// Values go first because the walk to find them reads the keys table. For key 10 with child 11 and
// grandchild 12 the tree is 10, 11, 12; with the keys deleted first it would be just 10, and the
// values of 11 and 12 would stay behind.
void RegistryStore::DeleteTree(KeyId key) {
  auto& values = db_.Prepare(
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
      "DELETE FROM vals WHERE key IN tree");
  values.Bind(1, key).Step();
  auto& keys = db_.Prepare(
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
      "DELETE FROM keys WHERE id IN tree");
  keys.Bind(1, key).Step();
}

std::optional<StoredValue> RegistryStore::GetValue(KeyId key, WideStringView name) {
  auto& q = db_.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  q.Bind(1, key).Bind(2, Folded(name));
  if (!q.Step()) return std::nullopt;
  return ValueFromRow(q, 0);
}

void RegistryStore::SetValue(KeyId key, WideStringView name, DWORD type, std::span<const BYTE> data) {
  // An existing value keeps its row, and with it its first spelling and its
  // place in the enumeration order.
  auto& q = db_.Prepare(
      "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  q.Bind(1, key).Bind(2, WideToUtf8(name)).Bind(3, Folded(name)).Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data);
  q.Step();
}

bool RegistryStore::DeleteValue(KeyId key, WideStringView name) {
  auto& q = db_.Prepare("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  q.Bind(1, key).Bind(2, Folded(name));
  q.Step();
  // The unique index allows one row per key and folded name, so the count is 1 when the value
  // existed and 0 when not.
  return db_.Changes() > 0;
}

std::optional<NamedValue> RegistryStore::ValueAt(KeyId key, std::uint32_t index) {
  // Ids of vals may be reused, but SQLite gives a new row one more than the largest id present, so
  // id order is still creation order.
  auto& q = db_.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  q.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
  if (!q.Step()) return std::nullopt;
  // The name is column 0, so type and data start at column 1, while GetValue starts at 0.
  return NamedValue{Utf8ToWide(q.Text(0)), ValueFromRow(q, 1)};
}

}  // namespace quorix::registry
