// Reading compiled zone files (TZif): the POSIX rule at their end, or the last
// local time type when they have none; damaged files are refused.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/time_zone.h"
#include "platform/wide_string.h"
#include "temp_device.h"

namespace {

// utcOffset is in seconds, positive to the east, unlike Bias: 3600 becomes -60 minutes and -18000
// becomes 300.
struct LocalTimeType {
  std::int32_t utcOffset;
  std::string name;
};

// Writes the lowest bytes of value, highest first: 100 in four bytes is 00 00 00 64. Negative
// numbers keep their two's complement form when cast to unsigned.
void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One header and data block: transitions at the given times to the given types.
std::string Block(char version, int timeSize, const std::vector<std::int64_t>& times,
                  const std::vector<unsigned char>& typeIndices, const std::vector<LocalTimeType>& types) {
  // Names share one zero-terminated pool and types refer to them by byte offset. LMT and ABC start
  // at 0 and 4, and the pool is 8 bytes long.
  std::string names;
  std::vector<std::size_t> nameAt;
  for (const auto& type : types) {
    nameAt.push_back(names.size());
    names += type.name;
    names += '\0';
  }
  // Magic, version, 15 reserved bytes and six four-byte counts make a header of 44 bytes.
  std::string out = "TZif";
  out += version;
  out += std::string(15, '\0');
  // The order is fixed by the format. The first three counts belong to optional tables that follow
  // the names; as they are zero, the block ends with the names.
  for (std::size_t count : {std::size_t{0}, std::size_t{0}, std::size_t{0}, times.size(), types.size(), names.size()}) {
    PutBigEndian(out, count, 4);
  }
  // Times and type indices are two parallel arrays, so callers pass one index per time. Only the
  // times take timeSize bytes; offsets stay at four in either kind of block.
  for (auto time : times) PutBigEndian(out, static_cast<std::uint64_t>(time), timeSize);
  for (auto index : typeIndices) out += static_cast<char>(index);
  for (std::size_t i = 0; i < types.size(); ++i) {
    PutBigEndian(out, static_cast<std::uint32_t>(types[i].utcOffset), 4);
    // The daylight flag: every type is written as standard time.
    out += '\0';
    out += static_cast<char>(nameAt[i]);
  }
  return out + names;
}

class ZoneFile : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto file = device_.path() / name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a test reads it.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  quorix::testing::TempDevice device_;  // a temporary folder for the files
};

// The only transition leads to the second type, so the offset of 3600 seconds must win over the
// zero of the first.
TEST_F(ZoneFile, VersionOneFileGivesItsLastType) {
  const auto file = Write("v1", Block('\0', 4, {100}, {1}, {{0, "LMT"}, {3600, "ABC"}}));
  TIME_ZONE_INFORMATION zone{};
  ASSERT_TRUE(quorix::TimeZoneFromZoneFile(file, zone));
  EXPECT_EQ(zone.Bias, -60);
  EXPECT_EQ(WideView(zone.StandardName), u"ABC");
  EXPECT_EQ(zone.DaylightDate.wMonth, 0);
}

// Both blocks describe UTC, so a bias of 300 can only come from the rule between the closing
// newlines.
TEST_F(ZoneFile, VersionTwoFileGivesItsClosingRule) {
  const std::string v1 = Block('2', 4, {}, {}, {{0, "UTC"}});
  const std::string v2 = Block('2', 8, {}, {}, {{0, "UTC"}});
  const auto file = Write("v2", v1 + v2 + "\nEST5EDT,M3.2.0,M11.1.0\n");
  TIME_ZONE_INFORMATION zone{};
  ASSERT_TRUE(quorix::TimeZoneFromZoneFile(file, zone));
  EXPECT_EQ(zone.Bias, 300);
  EXPECT_EQ(zone.DaylightBias, -60);
  EXPECT_EQ(zone.DaylightDate.wMonth, 3);
  EXPECT_EQ(zone.StandardDate.wMonth, 11);
}

// The closing rule is empty, so the types decide. The first block would give UTC; the second ends
// in EST, whose -18000 seconds make 300 minutes. The time -5,000,000,000 does not fit in 32 bits
// and needs the eight-byte form.
TEST_F(ZoneFile, VersionTwoFileWithoutRuleGivesTheLastTypeOfItsSecondBlock) {
  const std::string v1 = Block('2', 4, {}, {}, {{0, "UTC"}});
  const std::string v2 = Block('2', 8, {-5'000'000'000, 100}, {0, 1}, {{3600, "OLD"}, {-18000, "EST"}});
  const auto file = Write("v2-empty", v1 + v2 + "\n\n");
  TIME_ZONE_INFORMATION zone{};
  ASSERT_TRUE(quorix::TimeZoneFromZoneFile(file, zone));
  EXPECT_EQ(zone.Bias, 300);
  EXPECT_EQ(WideView(zone.StandardName), u"EST");
}

TEST_F(ZoneFile, RefusesDamagedFiles) {
  // Each block takes 54 bytes: 44 of header, 6 for the type and 4 for the name. Cutting at 30
  // therefore ends inside the first header, and cutting at 60 inside the second.
  const std::string good = Block('2', 4, {}, {}, {{0, "UTC"}}) + Block('2', 8, {}, {}, {{0, "UTC"}}) + "\nUTC0\n";
  const std::string damaged[] = {
      "",
      "not a zone file at all, just some text that is long enough",
      good.substr(0, 30),
      good.substr(0, 60),
      Block('\0', 4, {100}, {5}, {{0, "UTC"}}),  // a transition to a type that does not exist
      Block('\0', 4, {}, {}, {}),                // no types
  };
  int index = 0;
  for (const auto& bytes : damaged) {
    // index moves on here, so the messages below count from 1 while the file names count from 0.
    const auto file = Write("damaged" + std::to_string(index++), bytes);
    TIME_ZONE_INFORMATION zone{};
    // Must survive, as a refused file may not leave a half-filled zone behind.
    zone.Bias = 77;
    EXPECT_FALSE(quorix::TimeZoneFromZoneFile(file, zone)) << index;
    EXPECT_EQ(zone.Bias, 77) << index;
  }
  TIME_ZONE_INFORMATION zone{};
  // A file that cannot be opened is reported by the return value too.
  EXPECT_FALSE(quorix::TimeZoneFromZoneFile(device_.path() / "missing", zone));
}

TEST_F(ZoneFile, ReadsTheHostsZoneFiles) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "the host has no zone files";
  struct Case {
    const char* name;
    LONG bias;
    WORD daylightMonth;
    WORD standardMonth;
  };
  const Case cases[] = {
      {"Europe/Berlin", -60, 3, 10},
      {"Australia/Sydney", -600, 10, 4},
      {"America/New_York", 300, 3, 11},
      {"Asia/Tokyo", -540, 0, 0},
      {"Etc/UTC", 0, 0, 0},
  };
  for (const auto& c : cases) {
    TIME_ZONE_INFORMATION byFile{};
    ASSERT_TRUE(quorix::TimeZoneFromZoneFile(std::filesystem::path("/usr/share/zoneinfo") / c.name, byFile)) << c.name;
    EXPECT_EQ(byFile.Bias, c.bias) << c.name;
    EXPECT_EQ(byFile.DaylightDate.wMonth, c.daylightMonth) << c.name;
    EXPECT_EQ(byFile.StandardDate.wMonth, c.standardMonth) << c.name;
    TIME_ZONE_INFORMATION byName{};
    ASSERT_TRUE(quorix::TimeZoneFromName(c.name, byName)) << c.name;
    // Looking a zone up by name must give the same bytes as reading its file. Both structures
    // start zeroed, so fields that are not written cannot differ.
    EXPECT_EQ(std::memcmp(&byFile, &byName, sizeof byName), 0) << c.name;
  }
}

}  // namespace
