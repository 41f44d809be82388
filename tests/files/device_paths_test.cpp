// Device paths onto fs/: case-insensitive matching, the root, and every way a
// path could try to leave the device.
#include "platform/device_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/device_folder.h"
#include "platform/errors.h"
#include "temp_device.h"

namespace {

using quorix::DevicePathForHostPath;
using quorix::HostPathForDevicePath;
namespace fs = std::filesystem;

// Each test lays out folders and links straight through std::filesystem on a device of its own,
// then maps a path and compares the result with one built from Fs(). HostPathForDevicePath gives
// either a host path or nothing, and when it gives nothing the reason is read from GetLastError.
// DevicePathForHostPath goes the other way and is checked last.
class DevicePathsTest : public ::testing::Test {
 protected:
  // Path comparison is by spelling, so the root is resolved first; a temp folder reached through a
  // link would otherwise make equal places compare unequal.
  fs::path Fs() const { return fs::canonical(quorix::DeviceFileSystemRoot()); }
  quorix::testing::TempDevice device_;
};

TEST_F(DevicePathsTest, MatchesExistingComponentsCaseInsensitively) {
  fs::create_directories(Fs() / "My Documents" / "Notes");
  std::ofstream(Fs() / "My Documents" / "Notes" / "Shopping.pwi") << "x";
  // A sibling sharing the start of the name, so matching by prefix alone could pick the wrong
  // file.
  std::ofstream(Fs() / "My Documents" / "Notes" / "Shopping2.pwi") << "x";
  fs::create_directories(Fs() / fs::path(u8"\u00DCbersicht"));
  fs::create_directories(Fs() / fs::path(u8"\u017Ftore"));  // a long s, which folds to S

  struct Case {
    std::u16string device;
    // Existing components take the host's spelling and missing ones stay as typed: in the fourth
    // case NOTES becomes Notes, "." and the doubled separator vanish, and new.pwi need not exist.
    fs::path expected;
  } cases[] = {
      {u"\\My Documents\\Notes\\Shopping.pwi", Fs() / "My Documents" / "Notes" / "Shopping.pwi"},
      {u"\\MY DOCUMENTS\\notes\\SHOPPING.PWI", Fs() / "My Documents" / "Notes" / "Shopping.pwi"},
      {u"/my documents/Notes/shopping.pwi", Fs() / "My Documents" / "Notes" / "Shopping.pwi"},
      {u"\\my documents\\.\\NOTES\\\\new.pwi", Fs() / "My Documents" / "Notes" / "new.pwi"},
      {u"\\my documents\\Missing\\Deeper", Fs() / "My Documents" / "Missing" / "Deeper"},
      {u"\\", Fs()},
      {u"", Fs()},
      // Names beyond ASCII fold unit by unit as well, on either side.
      {u"\\\u00FCBERSICHT", Fs() / fs::path(u8"\u00DCbersicht")},
      {u"\\STORE", Fs() / fs::path(u8"\u017Ftore")},
      {u"\\\u017FTORE\\x", Fs() / fs::path(u8"\u017Ftore") / "x"},
  };
  for (const auto& c : cases) {
    auto host = HostPathForDevicePath(c.device);
    ASSERT_TRUE(host) << WideToUtf8(c.device);
    EXPECT_EQ(*host, c.expected) << WideToUtf8(c.device);
  }
}

TEST_F(DevicePathsTest, ExactSpellingWinsOverAnotherCase) {
  // Needs a case-sensitive host file system; elsewhere both calls would name one folder.
  fs::create_directories(Fs() / "abc");
  fs::create_directories(Fs() / "ABC");
  EXPECT_EQ(*HostPathForDevicePath(u"\\ABC"), Fs() / "ABC");
  EXPECT_EQ(*HostPathForDevicePath(u"\\abc"), Fs() / "abc");
  EXPECT_EQ(*HostPathForDevicePath(u"\\Abc"), Fs() / "ABC");  // first in name order
}

TEST_F(DevicePathsTest, RefusesEveryWayOut) {
  // Beside fs/ but still in the device folder, and it exists, so the refusal cannot come from a
  // missing target.
  const fs::path outside = device_.path() / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, Fs() / "LinkOut");
  fs::create_directory_symlink("/nonexistent-quorix-target", Fs() / "Dangling");
  fs::create_directories(Fs() / "Inner");
  fs::create_directory_symlink(Fs() / "Inner", Fs() / "LinkIn");

  struct Case {
    std::u16string device;
    DWORD error;
  } cases[] = {
      {u"\\..\\registry.db", ERROR_ACCESS_DENIED},
      {u"\\My Documents\\..\\..\\registry.db", ERROR_ACCESS_DENIED},
      {u"..", ERROR_ACCESS_DENIED},
      {u"\\linkout\\file.txt", ERROR_ACCESS_DENIED},
      {u"\\LinkOut", ERROR_ACCESS_DENIED},
      {u"\\Dangling\\x", ERROR_ACCESS_DENIED},
      {u"\\a*b", ERROR_INVALID_NAME},
      {u"\\a:b", ERROR_INVALID_NAME},
      {std::u16string(u"\\a") + u'\x01', ERROR_INVALID_NAME},
      {u"\\" + std::u16string(259, u'a'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    // Cleared so that a code left by the previous case cannot satisfy this one.
    SetLastError(0);
    EXPECT_FALSE(HostPathForDevicePath(c.device)) << WideToUtf8(c.device);
    EXPECT_EQ(GetLastError(), c.error) << WideToUtf8(c.device);
  }
  // A link that stays inside is accepted, and the result keeps the link's name rather than
  // becoming Inner/x.
  auto inside = HostPathForDevicePath(u"\\LINKIN\\x");
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, Fs() / "LinkIn" / "x");
}

TEST_F(DevicePathsTest, LongestPathIsAccepted) {
  // One separator plus 258 letters makes 259 units; the refused case above has 260.
  std::u16string longest = u"\\" + std::u16string(258, u'a');
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_TRUE(HostPathForDevicePath(longest));
}

TEST_F(DevicePathsTest, ReverseMapping) {
  fs::create_directories(Fs() / "My Documents");
  EXPECT_EQ(DevicePathForHostPath(Fs() / "My Documents" / "a.pwi"), std::u16string(u"\\My Documents\\a.pwi"));
  EXPECT_EQ(DevicePathForHostPath(Fs()), std::u16string(u"\\"));
  // In the device folder but outside fs/, so it has no device path.
  EXPECT_EQ(DevicePathForHostPath(device_.path() / "registry.db"), std::nullopt);
}

}  // namespace
