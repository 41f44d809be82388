// A device folder of its own for one test: a fresh temporary folder that the
// layer uses as QUORIX_DEVICE while the object lives, removed afterwards. It
// holds a new device's stores, as quorix-device create makes them, unless the
// test asks for a bare folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/device_folder.h"
#include "platform/device_stores.h"

namespace quorix::testing {

class TempDevice {
 public:
  enum Contents { WithStores, Bare };

  explicit TempDevice(Contents contents = WithStores) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) ADD_FAILURE() << "cannot make a temporary device folder";
    path_ = pattern;
    ::setenv("QUORIX_DEVICE", path_.c_str(), 1);
    ResetDeviceFolderForTesting();
    std::string problem;
    if (contents == WithStores && !CreateDeviceStores(&problem)) ADD_FAILURE() << "cannot make the device's stores: " << problem;
  }
  ~TempDevice() {
    ResetDeviceFolderForTesting();
    ::unsetenv("QUORIX_DEVICE");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDevice(const TempDevice&) = delete;
  TempDevice& operator=(const TempDevice&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path fs() const { return path_ / "fs"; }

 private:
  std::filesystem::path path_;
};

}  // namespace quorix::testing
