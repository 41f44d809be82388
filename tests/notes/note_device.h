// What the notes tests share: a temporary device whose clock stands still where a
// test puts it, with locale formats that give literal texts (24-hour time, ISO
// short date, English short day names) and the resource library loaded for the
// note rows' labels; and note files written on it as the suite writes them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/device_clock.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/wide_string.h"
#include "temp_device.h"
#include "time_test_support.h"

namespace notes_test {

// A typed note's bytes: UTF-16LE behind a byte-order mark.
inline std::string TypedNote(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Writes a file on the host side of the device, making its folders.
inline void WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Whether another program could open the note for writing now: not while a hit
// holds it open, shared for reading only.
inline bool WritableNow(const WideString& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

class NoteDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    quorix::testing::SetUserLocaleSetting(u"Locale", u"00000409");
    quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm:ss");
    quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
    quorix::testing::SetUserLocaleSetting(u"sAbbrevDayName1", u"Mon");
    library_ = LoadLibraryW(u"quorixres");
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
  }

  // Local time "yyyy-MM-dd hh:mm" at which the device clock stands.
  static void SetNow(WideStringView localTime) {
    quorix::testing::SetDeviceSetting(quorix::ClockFixedValue, localTime);
  }

  // A note at a device path such as u"\\My Documents\\Shopping.pwi".
  void WriteNote(WideStringView devicePath, std::string_view bytes) const {
    std::string relative = WideToUtf8(devicePath.substr(1));
    for (char& c : relative) c = c == '\\' ? '/' : c;
    WriteHostFile(device_.fs() / relative, bytes);
  }

  quorix::testing::TempDevice device_;
  HINSTANCE library_ = nullptr;
};

}  // namespace notes_test
