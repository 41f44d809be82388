// A device folder for a fuzz target whose code reads or writes the device (the
// registry, the object store, note files): a fresh temporary folder used as
// QUORIX_DEVICE and removed when the process ends or the target moves to a new one.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device_folder.h"
#include "platform/device_stores.h"
#include "platform/kernel.h"
#include "platform/time_zone.h"

namespace quorix::fuzzing {

class FuzzDevice {
 public:
  FuzzDevice() {
    // A memory file system where there is one: the registry and the object store
    // commit every write, and the fuzzer makes millions of them.
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quorix-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("quorix fuzz: cannot make a temporary device folder");
      std::abort();
    }
    path_ = pattern;
    ::setenv("QUORIX_DEVICE", path_.c_str(), 1);
    ResetDeviceFolderForTesting();
    CreateDeviceStores();
  }
  ~FuzzDevice() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzDevice(const FuzzDevice&) = delete;
  FuzzDevice& operator=(const FuzzDevice&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The device of the process, made on first use.
inline std::unique_ptr<FuzzDevice>& CurrentDevice() {
  static std::unique_ptr<FuzzDevice> device = std::make_unique<FuzzDevice>();
  return device;
}
inline FuzzDevice& ProcessDevice() { return *CurrentDevice(); }

// Moves the process to a fresh, empty device and removes the old one, so that a
// target that writes to the device keeps it small over millions of inputs. The
// platform's stores follow the device folder.
inline void RenewDevice() {
  auto fresh = std::make_unique<FuzzDevice>();
  CurrentDevice().swap(fresh);
}

// Makes the zone a POSIX rule describes the device's zone (in its registry).
inline void SetDeviceZone(std::string_view rule) {
  TIME_ZONE_INFORMATION zone{};
  if (!TimeZoneFromPosixRule(rule, zone) || !SetTimeZoneInformation(&zone)) {
    std::fprintf(stderr, "quorix fuzz: cannot set the device zone\n");
    std::abort();
  }
}

// Loads the resource library beside the program for the rest of the run.
inline void LoadResourceLibrary() {
  if (!LoadLibraryW(u"quorixres")) {
    std::fprintf(stderr, "quorix fuzz: cannot load the resource library\n");
    std::abort();
  }
}

}  // namespace quorix::fuzzing
