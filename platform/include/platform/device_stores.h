// The device's two stores, registry.db (the registry) and objectstore.db (the
// property databases). Only CreateDeviceStores makes them: every other use of
// the registry and the object store opens the files that are there, and a
// store that is missing, empty, damaged, not a store or unreadable is an
// error of its calls (the last error), never replaced by a new one.
//
// What is wrong with a store is said of its file, in the same words whoever
// asks: "does not exist", "is empty (0 bytes)", "is not a SQLite database",
// "is cut short: 100 of the 98304 bytes its header gives", "cannot be read:
// Permission denied", "is damaged (database disk image is malformed)".
//
// Example (a program that reads the device):
//   if (std::string problem = quorix::DeviceStoreProblem(); !problem.empty()) {
//     std::cerr << "cannot read the device's store " << problem << "\n";  // FILE: the file CAUSE
//   }
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

enum class DeviceStore { Registry, Objects };

// registry.db or objectstore.db in the device folder.
std::filesystem::path DeviceStoreFile(DeviceStore store);

// Makes the stores of the device that are missing (or empty files), and its
// standard folders; a store that is there is kept as it is. False when a store
// cannot be made or what is there is not a store; the last error is set and
// *problem, when given, names the file and the cause.
bool CreateDeviceStores(std::string* problem = nullptr);

// Why one store of the device cannot be opened, said of its file (one of the
// causes above, to follow the file's name); empty when it opens. The store is
// opened as the registry and object store calls open it, and once open it
// stays open, so asking again costs next to nothing. Nothing of the file is
// read in a way that could drop a lock this process holds on it.
std::string DeviceStoreProblem(DeviceStore store);

// The same for the device, as "FILE: the file CAUSE" for the first store that
// fails (the registry first); empty when both open.
std::string DeviceStoreProblem();

}  // namespace quorix
