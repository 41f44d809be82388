// What the last sync saw of each source file, kept in the device folder
// (sync.db, SQLite): the file's size, modification time and content hash, and
// the items it gave (a kind and a key: an imported item's key, or the device
// path of a note file). Items a file no longer gives become pending removals,
// recorded in the same transaction as the file, so that a sync killed between
// two writes leaves nothing behind that the next sync does not finish.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store_files.h"

namespace quorix::device_tool {

struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  std::string hash;           // SHA-256 of the content, in hex
};

// An item a file gave: kind is a PimKind value, or NoteFileKind.
struct SyncedItem {
  int kind = 0;
  std::string key;
  auto operator<=>(const SyncedItem&) const = default;
};
inline constexpr int NoteFileKind = 100;

// The state file of the device in use: sync.db in its folder.
std::filesystem::path SyncStateFile();

class SyncState {
 public:
  // Opens (or makes) the state file; throws ToolError when it cannot.
  explicit SyncState(const std::filesystem::path& file);
  ~SyncState();
  SyncState(const SyncState&) = delete;
  SyncState& operator=(const SyncState&) = delete;

  // The files of a source the last sync recorded, by host path.
  std::map<std::string, FileStamp> Files(const std::string& source);

  // Records a file as synced with the items it gives now; items it gave
  // before and gives no more become pending removals.
  void RecordFile(const std::string& source, const std::string& path, const FileStamp& stamp,
                  const std::vector<SyncedItem>& items);
  // The same content with a new size or time: only the stamp changes.
  void Restamp(const std::string& source, const std::string& path, const FileStamp& stamp);
  // Forgets a file (or every file of a source); their items become pending removals.
  void ForgetFile(const std::string& source, const std::string& path);
  void ForgetSource(const std::string& source);

  std::vector<SyncedItem> PendingRemovals();
  // Whether some recorded file gives the item.
  bool Claimed(const SyncedItem& item);
  void RemovalsDone(const std::vector<SyncedItem>& items);

 private:
  class Statement;
  void Execute(const char* sql);
  void Transaction(const std::function<void()>& work);
  void PendItemsOf(const std::string& source, const std::string* path);

  SqliteConnection db_;
};

}  // namespace quorix::device_tool
