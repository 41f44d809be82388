// The example blobs of the published appointment format description, as printed
// there (hexadecimal), and the test helpers that turn text into blob bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace recurrence_test {

// Weekly on Monday, Thursday and Friday from 10:00 to 10:30, 12 occurrences, no exceptions.
inline constexpr std::string_view WeeklyWithoutExceptions =
    "043004300B2001000000C0210000010000000000000032000000222000000C000000000000000000000000000000"
    "8020BC0C20ADBC0C0630000009300000580200007602000000000000000000000000";

// The same series with one exception whose subject and location changed
// (ExceptionInfo texts in 8-bit characters, extended part in UTF-16).
inline constexpr std::string_view WeeklyWithExceptions =
    "043004300B2001000000C0210000010000000000000032000000222000000C0000000000000001000000A096BC0C"
    "01000000A096BC0C8020BC0C20ADBC0C0630000009300000580200007602000001003499BC0C5299BC0CF898BC0C"
    "11002200210053696D706C6520526563757272656E6365207769746820657863657074696F6E7308000700333"
    "42F34313431000000000400000000000000000000003499BC0C5299BC0CF898BC0C2100530069006D0070006C0"
    "06500200052006500630075007200720065006E00630065002000770069007400680020006500780063006500"
    "7000740069006F006E0073000700330034002F0034003100340031000000000000000000";

// Every three days from 8:00 to 8:30, two occurrences deleted.
inline constexpr std::string_view DailyWithDeletedOccurrences =
    "043004300A2000000000A0050000E010000000000000212000000A0000000000000002000000A0C1DC0C80D2DC0C"
    "00000000207EDC0C0016DD0C0630000009300000E0010000FE01000000000000000000000000";

// Yearly in the Hebrew lunar calendar, one exception with a new reminder delta and
// busy status and a changed body.
inline constexpr std::string_view YearlyHebrewLunarWithException =
    "043004300D200200080080750A000C0000000000000003000000232000000A0000000000000001000000207EDC0C"
    "01000000207EDC0C6074C40CDF80E95A0630000009300000E0010000FE01000001000080DC0C1E80DC0C0080DC0C"
    "24023C000000010000000000000004000000000000000000000000000000";

// A time-zone structure: bias 480, daylight bias -60, standard time from the first
// Sunday of November at 2:00, daylight time from the second Sunday of March at 2:00.
inline constexpr std::string_view PacificTimeZone =
    "E001000000000000C4FFFFFF000000000B00000001000200000000000000000000000300000002000200000000000000";

inline std::vector<BYTE> FromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    ADD_FAILURE() << "not a hexadecimal digit: " << c;
    return 0;
  };
  EXPECT_EQ(hex.size() % 2, 0u);
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<BYTE>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return bytes;
}

// Bytes as upper-case hexadecimal, so that a difference between two blobs reads
// as a difference between two strings.
inline std::string ToHex(const std::vector<BYTE>& bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const BYTE byte : bytes) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0xF];
  }
  return hex;
}

// UTF-16 text as the little-endian bytes a blob holds it in.
inline std::vector<BYTE> TextBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

inline void PutDword(std::vector<BYTE>& bytes, std::size_t offset, DWORD value) {
  ASSERT_LE(offset + 4, bytes.size());
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

inline void PutWord(std::vector<BYTE>& bytes, std::size_t offset, WORD value) {
  ASSERT_LE(offset + 2, bytes.size());
  bytes[offset] = static_cast<BYTE>(value & 0xFF);
  bytes[offset + 1] = static_cast<BYTE>(value >> 8);
}

}  // namespace recurrence_test
