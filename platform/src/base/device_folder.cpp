// Locating and laying out the device folder.
#include "platform/device_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace quorix {
namespace {

// Finds the device folder once, creates its standard subfolders and hands out the stored path; the
// other path functions build on that result. The first call to DeviceFolder does the work under
// the mutex, and later calls return the same path until a reset empties it. A reset also raises a
// generation number, so code that caches something derived from the folder can tell that it is
// stale.
std::mutex g_folderMutex;
std::optional<std::filesystem::path> g_folder;
std::atomic<std::uint64_t> g_generation{1};

// An empty variable counts as unset. With only HOME=/home/a set, the result is
// /home/a/.local/share/quorix/device.
std::filesystem::path LocateDeviceFolder() {
  if (const char* device = std::getenv("QUORIX_DEVICE"); device && *device) return device;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::filesystem::path(data) / "quorix" / "device";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "quorix" / "device";
}

// The standard folders every handheld has. "Program Files\Quorix" is where the
// suite's programs live; "My Documents" is the personal folder.
void CreateStandardLayout(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder / "fs" / "My Documents", ignored);
  std::filesystem::create_directories(folder / "fs" / "Program Files" / "Quorix", ignored);
  std::filesystem::create_directories(folder / "fs" / "Windows", ignored);
  std::filesystem::create_directories(folder / "run", ignored);
  ::chmod((folder / "run").c_str(), 0700);
}

}  // namespace

// The result refers to g_folder itself, so it must not be held across a reset.
const std::filesystem::path& DeviceFolder() {
  std::lock_guard lock(g_folderMutex);
  if (!g_folder) {
    g_folder = std::filesystem::absolute(LocateDeviceFolder());
    CreateStandardLayout(*g_folder);
  }
  return *g_folder;
}

std::filesystem::path DeviceFileSystemRoot() { return DeviceFolder() / "fs"; }

namespace {

// A folder of this user alone: made with mode 0700 when missing; one that is
// there must be a real folder (not a link) owned by this user, and is kept to
// 0700. False when it cannot be had so.
bool PrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  return (status.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

// The per-user runtime folder of the device, for a device whose run/ cannot be
// written: $XDG_RUNTIME_DIR/quorix/<device id>, or without a runtime folder
// <temp>/quorix-<uid>/<device id>. The device id is the device folder's file
// identity, so every path to one device leads to the same folder.
std::optional<std::filesystem::path> RuntimeRunFolder(const std::filesystem::path& device) {
  struct stat identity {};
  if (::stat(device.c_str(), &identity) != 0) return std::nullopt;
  char id[48];
  std::snprintf(id, sizeof id, "%llx-%llx", static_cast<unsigned long long>(identity.st_dev),
                static_cast<unsigned long long>(identity.st_ino));
  std::filesystem::path base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    base = std::filesystem::path(runtime) / "quorix";
  } else {
    std::error_code error;
    base = std::filesystem::temp_directory_path(error) / ("quorix-" + std::to_string(::geteuid()));
    if (error) return std::nullopt;
  }
  if (!PrivateFolder(base) || !PrivateFolder(base / id)) return std::nullopt;
  return base / id;
}

bool Writable(const std::filesystem::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::filesystem::path DeviceRunFolder() {
  // Asked for every named object and window list; decided once per device.
  // Never destroyed: the window endpoint removes its socket at exit.
  struct Decided {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::filesystem::path folder;
  };
  static Decided* decided = new Decided;
  std::lock_guard lock(decided->mutex);
  const std::uint64_t generation = DeviceFolderGeneration();
  if (decided->generation != generation) {
    const std::filesystem::path& device = DeviceFolder();
    decided->folder = device / "run";
    // A device that cannot be written (a read-only mount, another user's
    // folder) is still used: its running programs keep their state apart.
    if (!Writable(decided->folder)) {
      if (auto runtime = RuntimeRunFolder(device)) decided->folder = *runtime;
    }
    decided->generation = generation;
  }
  return decided->folder;
}

void ResetDeviceFolderForTesting() {
  std::lock_guard lock(g_folderMutex);
  g_folder.reset();
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t DeviceFolderGeneration() { return g_generation.load(std::memory_order_acquire); }

}  // namespace quorix
