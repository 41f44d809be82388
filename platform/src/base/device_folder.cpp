// Locating and laying out the device folder.
#include "platform/device_folder.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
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

std::filesystem::path DeviceRunFolder() { return DeviceFolder() / "run"; }

void ResetDeviceFolderForTesting() {
  std::lock_guard lock(g_folderMutex);
  g_folder.reset();
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t DeviceFolderGeneration() { return g_generation.load(std::memory_order_acquire); }

}  // namespace quorix
