// The platform calls quorix-device makes, wrapped so that each failure becomes
// a ToolError naming what failed, and each handle is closed on every path.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/object_store.h"
#include "platform/registry.h"
#include "platform/wide_string.h"

namespace quorix::device_tool {

// ---- registry ---------------------------------------------------------------
// "HKEY_LOCAL_MACHINE\Software\..." (also "HKLM\..." and "HKCU\...") split into
// its root and the path below it.
struct RegistryPath {
  HKEY root;
  std::string rootName;  // the long form, as exports write it
  WideString subKey;
};
RegistryPath ParseRegistryPath(const std::string& path);

struct RegistryValue {
  WideString name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

class RegistryKey {
 public:
  // Opens the key; with create set, makes it and every missing key above it.
  RegistryKey(const RegistryPath& path, bool create);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // False when the key does not exist (only without create).
  bool exists() const { return key_ != nullptr; }

  std::vector<RegistryValue> Values() const;
  std::vector<WideString> SubKeys() const;
  bool Get(WideStringView name, RegistryValue& value) const;
  void Set(const RegistryValue& value);
  // False when there was no such value.
  bool Delete(WideStringView name);

 private:
  HKEY key_ = nullptr;
  std::string description_;
};

// Deletes the key with everything under it; false when it did not exist.
bool DeleteRegistryKey(const RegistryPath& path);

// ---- object store -----------------------------------------------------------
struct DatabaseSummary {
  CEOID oid;
  WideString name;
  DWORD type;
  WORD records;
};

std::vector<DatabaseSummary> ListDatabases();
// The database's id, creating it when there is none of that name.
CEOID EnsureDatabase(WideStringView name, DWORD type);
// The database's id, or 0 when there is none of that name.
CEOID FindDatabase(WideStringView name);
void DeleteDatabase(WideStringView name);

class OpenedDatabase {
 public:
  explicit OpenedDatabase(WideStringView name, bool autoIncrement = false);
  ~OpenedDatabase();
  OpenedDatabase(const OpenedDatabase&) = delete;
  OpenedDatabase& operator=(const OpenedDatabase&) = delete;

  CEOID oid() const { return oid_; }
  CEOID Add(std::span<CEPROPVAL> values);
  // Adds a record (record 0) or replaces and adds properties of one (values
  // flagged CEDB_PROPDELETE remove theirs). 0 when the database is full
  // (65,535 records); any other failure throws.
  CEOID Write(CEOID record, std::span<CEPROPVAL> values);
  void Delete(CEOID record);
  // Calls visit(record id, values) for every record, in store order.
  template <class Visit>
  void ForEachRecord(Visit&& visit);

 private:
  // A read buffer on the local heap that the store grows as needed.
  struct ReadBuffer {
    BYTE* data = nullptr;
    DWORD size = 0;
    ~ReadBuffer();
  };
  // Reads the current record and moves on; 0 at the end.
  CEOID ReadNext(ReadBuffer& buffer, WORD& count);
  HANDLE handle_;
  CEOID oid_ = 0;
  std::string name_;
};

template <class Visit>
void OpenedDatabase::ForEachRecord(Visit&& visit) {
  ReadBuffer buffer;
  WORD count = 0;
  while (CEOID record = ReadNext(buffer, count)) {
    visit(record, std::span<const CEPROPVAL>(reinterpret_cast<const CEPROPVAL*>(buffer.data), count));
  }
}

// Folds the object store's and the registry's write-ahead logs back into their
// databases and empties them, so that a tool leaves no large log behind. Best
// effort: a database another program is reading keeps its log.
void CheckpointDeviceStores();

// ---- files ------------------------------------------------------------------
// Makes the folder and every missing folder above it.
void CreateDeviceFolders(WideStringView folder);
// Writes a file at a device path, replacing one that is there whole (see
// ReplaceFileWhole below); with createFolders the folders on the way are made.
void WriteDeviceFile(WideStringView path, std::span<const BYTE> bytes, bool createFolders);
std::vector<BYTE> ReadHostFile(const std::string& hostPath);

// ---- files replaced whole ------------------------------------------------------
// The new bytes go to a temporary file in the same folder, are flushed to the
// disk, and the temporary file is renamed over the old one; the folder is
// flushed too. A reader therefore sees the old file or the new one, never a
// part: a write that fails (a full disk) leaves the old file as it was and
// removes its temporary file, and a process killed part way leaves at most a
// temporary file that no note search lists (a hidden name that does not end
// in ".pwi": ".NAME.XXXXXX.partial").

// Writes bytes as the file target (a host path whose folder exists). Throws a
// ToolError "<what>: <cause>" on failure, the target then untouched.
void ReplaceFileWhole(const std::filesystem::path& target, std::span<const BYTE> bytes, const std::string& what);

// True for the name of a temporary file that ReplaceFileWhole left behind when
// it was stopped part way.
bool IsInterruptedWriteName(const std::string& fileName);

// Flushes a folder's entries (a rename or a removal in it) to the disk; best
// effort, as some file systems do not flush folders.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace quorix::device_tool
