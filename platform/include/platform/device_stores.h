// The device's two stores, registry.db (the registry) and objectstore.db (the
// property databases). Only CreateDeviceStores makes them: every other use of
// the registry and the object store opens the files that are there, and a
// store that is missing, empty, damaged, not a store or unreadable is an
// error of its calls (the last error), never replaced by a new one.
//
// Example (a program that reads the device):
//   if (std::string problem = quorix::DeviceStoreProblem(); !problem.empty()) {
//     std::cerr << "cannot read the device: " << problem << "\n";  // names the file and the cause
//   }
#pragma once

#include <string>

namespace quorix {

// Makes the stores of the device that are missing (or empty files), and its
// standard folders; a store that is there is kept as it is. False when a store
// cannot be made or what is there is not a store; the last error is set and
// *problem, when given, names the file and the cause.
bool CreateDeviceStores(std::string* problem = nullptr);

// Why a store of the device cannot be opened, as "FILE: cause" for the first
// one that fails (the registry first); empty when both open. A store once
// opened stays open, so asking again costs next to nothing.
std::string DeviceStoreProblem();

}  // namespace quorix
