// Copying a device while it is in use (see device_backup.h).
#include "device_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "device_access.h"
#include "load_journal.h"
#include "platform/device_folder.h"
#include "store_files.h"
#include "sync/sync_state.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

// How often a copy step that finds the store locked (a program starting a
// log of its own) is tried again, 50 ms apart.
constexpr int kLockedRetries = 200;

// One store through SQLite's online backup: all pages in one step, so the
// copy is of one committed state.
void CopyStore(const fs::path& from, const fs::path& to) {
  SqliteConnection source = OpenSqliteFile(from, SQLITE_OPEN_READONLY);
  SqliteConnection copy = OpenSqliteFile(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
  if (!backup) throw ToolError("copying " + from.string() + ": " + sqlite3_errmsg(copy.get()));
  int step = SQLITE_OK;
  for (int tries = 0; tries < kLockedRetries; ++tries) {
    step = sqlite3_backup_step(backup, -1);
    if (step != SQLITE_BUSY && step != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  const int finished = sqlite3_backup_finish(backup);
  if (step != SQLITE_DONE || finished != SQLITE_OK) {
    throw ToolError("copying " + from.string() + ": " + sqlite3_errstr(step != SQLITE_DONE ? step : finished));
  }
  // The copy is kept in the same journal mode as the device's own stores.
  char* message = nullptr;
  if (sqlite3_exec(copy.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "error";
    sqlite3_free(message);
    throw ToolError("copying " + from.string() + ": " + text);
  }
}

// The files and folders of fs/, links as links; a note write's leftover is
// not copied.
int CopyFiles(const fs::path& from, const fs::path& to) {
  int files = 0;
  std::error_code error;
  fs::create_directory(to, error);
  if (error) throw ToolError("making " + to.string() + ": " + error.message());
  fs::recursive_directory_iterator it(from, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path target = to / it->path().lexically_relative(from);
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(it->path(), target, error);
    } else if (fs::is_directory(status)) {
      fs::create_directory(target, error);
    } else if (fs::is_regular_file(status) && !IsInterruptedWriteName(it->path().filename().string())) {
      fs::copy_file(it->path(), target, error);
      ++files;
    }
    if (error) throw ToolError("copying " + it->path().string() + ": " + error.message());
  }
  if (error) throw ToolError("reading " + from.string() + ": " + error.message());
  return files;
}

// The hidden folder the copy is made in, removed unless it became DIR.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw ToolError("making a folder beside " + target.string() + ": " + std::strerror(errno));
    path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  fs::path path_;
};

void FlushFileSystem(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw ToolError("flushing " + folder.string() + ": " + std::strerror(errno));
  const int result = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw ToolError("flushing " + folder.string() + ": " + std::strerror(error));
}

}  // namespace

void BackupDevice(const fs::path& requested, std::ostream& out) {
  const fs::path target = fs::absolute(requested).lexically_normal();
  const fs::path device = DeviceFolder();
  std::error_code error;
  if (target.filename().empty()) throw ToolError("backup: give a folder name, not " + requested.string());
  if (fs::exists(target, error) && !(fs::is_directory(target, error) && fs::is_empty(target, error))) {
    throw ToolError("backup: " + target.string() + " exists and is not an empty folder");
  }
  const fs::path relative = target.lexically_relative(device);
  if (!relative.empty() && *relative.begin() != "..") throw ToolError("backup: " + target.string() + " is inside the device");
  RequireSoundStore(DeviceStore::Registry);
  RequireSoundStore(DeviceStore::Objects);

  StagingFolder staging(target);
  for (DeviceStore store : {DeviceStore::Registry, DeviceStore::Objects}) {
    CopyStore(DeviceStoreFile(store), staging.path() / DeviceStoreFile(store).filename());
  }
  if (fs::exists(SyncStateFile(), error)) CopyStore(SyncStateFile(), staging.path() / SyncStateFile().filename());
  if (fs::exists(LoadJournalFile(), error)) {
    fs::copy_file(LoadJournalFile(), staging.path() / LoadJournalFile().filename(), error);
    if (error) throw ToolError("copying the load journal: " + error.message());
  }
  const int files = CopyFiles(DeviceFileSystemRoot(), staging.path() / "fs");
  FlushFileSystem(staging.path());
  if (::rename(staging.path().c_str(), target.c_str()) != 0) {
    throw ToolError("backup: renaming the copy to " + target.string() + ": " + std::strerror(errno));
  }
  staging.Kept();
  SyncFolder(target.parent_path());
  out << "backed up " << device.string() << " to " << target.string() << ": registry.db, objectstore.db and " << files
      << " file" << (files == 1 ? "" : "s") << " of fs/\n";
}

}  // namespace quorix::device_tool
