// Appending little-endian integers and raw bytes to a growing blob: the one way
// both blob writers lay out their fields.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace quorix::blobs {

class LittleEndianWriter {
 public:
  void Word(WORD value) {
    bytes_.push_back(static_cast<BYTE>(value & 0xFF));
    bytes_.push_back(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  void Long(LONG value) { Dword(static_cast<DWORD>(value)); }
  void Bytes(std::span<const BYTE> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  // UTF-16 units, each as a little-endian word, without a terminator.
  void Units(std::u16string_view text) {
    for (const char16_t unit : text) Word(static_cast<WORD>(unit));
  }
  void SystemTime(const SYSTEMTIME& time) {
    for (const WORD field : {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour, time.wMinute,
                             time.wSecond, time.wMilliseconds}) {
      Word(field);
    }
  }

  std::vector<BYTE> Take() { return std::move(bytes_); }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace quorix::blobs
