// Where the emulated handheld keeps its state on the host: one device folder,
// $QUORIX_DEVICE or else $XDG_DATA_HOME/quorix/device (~/.local/share/quorix/device).
// It holds registry.db, objectstore.db, fs/ (the device file system) and run/
// (runtime state of running programs, mode 0700).
#pragma once

#include <cstdint>
#include <filesystem>

namespace quorix {

// The device folder of this process, created with its standard layout on first use.
// Read once per process; tests that need another device start another process or
// call ResetDeviceFolderForTesting before any other use of the layer.
const std::filesystem::path& DeviceFolder();

// Sub-folders of the device folder, created on first use.
std::filesystem::path DeviceFileSystemRoot();  // fs/
// run/, mode 0700. When run/ cannot be written (a read-only device), the
// runtime state goes to a per-user folder of mode 0700 instead:
// $XDG_RUNTIME_DIR/quorix/<device id>, or <temp>/quorix-<uid>/<device id>
// without XDG_RUNTIME_DIR.
std::filesystem::path DeviceRunFolder();

// Forgets the cached folder so the next DeviceFolder() reads QUORIX_DEVICE again.
void ResetDeviceFolderForTesting();

// Changes whenever the device folder may have changed (at each reset), so that
// what is kept per device can be known current without asking for the folder.
std::uint64_t DeviceFolderGeneration();

}  // namespace quorix
