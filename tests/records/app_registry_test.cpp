// The find tool's registry key on a real device registry: sections made on first
// use, values read back exactly, defaults for what is missing or cannot be
// opened, and deletion of values and of whole sections.
#include "find/settings/app_registry.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "temp_device.h"

namespace {

constexpr const char16_t* ProductPath = u"software\\Halvern\\Quorix Find";

// True when the key exists under HKEY_LOCAL_MACHINE.
bool KeyExists(const char16_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class AppRegistryTest : public ::testing::Test {
 protected:
  quorix::testing::TempDevice device_;
  AppRegistry registry_{u"Halvern", u"Quorix Find"};
};

TEST_F(AppRegistryTest, TheProductKeyAndSectionsAreMadeOnFirstUse) {
  ASSERT_FALSE(KeyExists(ProductPath));
  {
    RegistryKey product = registry_.OpenProductKey();
    ASSERT_TRUE(product);
    // An empty section name is the product key itself.
    RegistryKey same = registry_.OpenSection(u"");
    ASSERT_TRUE(same);
    const DWORD value = 7;
    ASSERT_EQ(RegSetValueExW(product.Get(), u"Mark", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    EXPECT_EQ(registry_.ReadDword(u"", u"Mark", 0), 7u);
  }
  EXPECT_TRUE(KeyExists(ProductPath));
  EXPECT_FALSE(KeyExists(u"software\\Halvern\\Quorix Find\\Options"));
  EXPECT_TRUE(registry_.OpenSection(u"Options"));
  EXPECT_TRUE(KeyExists(u"software\\Halvern\\Quorix Find\\Options"));
  EXPECT_EQ(&TheAppRegistry(), &TheAppRegistry());
  EXPECT_EQ(TheAppRegistry().Company(), u"Halvern");
  EXPECT_EQ(TheAppRegistry().Product(), u"Quorix Find");
}

TEST_F(AppRegistryTest, ValuesReadBackAsWrittenAndMissingOnesGiveTheDefault) {
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 1), 1u);
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u"none"), u"none");

  ASSERT_TRUE(registry_.WriteDword(u"Options", u"SearchType", 2));
  ASSERT_TRUE(registry_.WriteString(u"Strings", u"String0", u"ada"));
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 1), 2u);
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u"none"), u"ada");
  // Names ignore case, as on the device.
  EXPECT_EQ(registry_.ReadString(u"strings", u"STRING0", u"none"), u"ada");
  // A value of the other type is not taken.
  EXPECT_EQ(registry_.ReadDword(u"Strings", u"String0", 5), 5u);
  EXPECT_EQ(registry_.ReadString(u"Options", u"SearchType", u"none"), u"none");
}

TEST_F(AppRegistryTest, AStoredTextEndsAtItsZero) {
  RegistryKey strings = registry_.OpenSection(u"Strings");
  ASSERT_TRUE(strings);
  struct Case {
    const char* what;
    std::u16string stored;  // the value's bytes, as units
    const char16_t* read;
  };
  const Case cases[] = {
      {"bytes after the zero", std::u16string(u"milk\0eggs\0", 10), u"milk"},
      {"no zero at all", u"bread", u"bread"},
      {"only a zero", std::u16string(1, u'\0'), u""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    ASSERT_EQ(RegSetValueExW(strings.Get(), u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(each.stored.data()),
                             static_cast<DWORD>(each.stored.size() * 2)),
              ERROR_SUCCESS);
    EXPECT_EQ(registry_.ReadString(u"Strings", u"Raw", u"default"), each.read);
  }
}

TEST_F(AppRegistryTest, AnEmptyTextDeletesTheValueAndNoValueNameTheSection) {
  ASSERT_TRUE(registry_.WriteString(u"Strings", u"String0", u"ada"));
  ASSERT_TRUE(registry_.WriteString(u"Strings", u"String1", u"bob"));
  ASSERT_TRUE(registry_.WriteString(u"Strings", u"String0", u""));
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u"gone"), u"gone");
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String1", u"gone"), u"bob");
  // Deleting a value that is not there fails.
  EXPECT_FALSE(registry_.WriteString(u"Strings", u"String0", u""));

  ASSERT_TRUE(registry_.WriteString(u"Strings", u"", u"anything"));
  EXPECT_FALSE(KeyExists(u"software\\Halvern\\Quorix Find\\Strings"));
}

TEST_F(AppRegistryTest, DeletingASectionRemovesAllItsValues) {
  ASSERT_TRUE(registry_.WriteDword(u"Options", u"SearchType", 0));
  ASSERT_TRUE(registry_.WriteDword(u"Options", u"SearchCase", 1));
  EXPECT_TRUE(registry_.DeleteSection(u"Options"));
  EXPECT_FALSE(KeyExists(u"software\\Halvern\\Quorix Find\\Options"));
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 1), 1u);
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchCase", 0), 0u);
  // The section came back empty with the read; deleting a missing one fails.
  EXPECT_TRUE(registry_.DeleteSection(u"Options"));
  EXPECT_FALSE(registry_.DeleteSection(u"Options"));
}

// A product key that cannot be made (its name is longer than a key name may
// be) is not faked: reads give the defaults, writes and deletions fail.
TEST_F(AppRegistryTest, WhenTheKeyCannotBeOpenedReadsGiveDefaultsAndWritesFail) {
  AppRegistry broken{u"Halvern", WideString(300, u'x')};
  ASSERT_FALSE(broken.OpenProductKey());
  EXPECT_FALSE(broken.OpenSection(u"Options"));
  EXPECT_EQ(broken.ReadDword(u"Options", u"SearchType", 1), 1u);
  EXPECT_EQ(broken.ReadString(u"Strings", u"String0", u"x"), u"x");
  EXPECT_FALSE(broken.WriteDword(u"Options", u"SearchType", 2));
  EXPECT_FALSE(broken.WriteString(u"Strings", u"String0", u"ada"));
  EXPECT_FALSE(broken.WriteString(u"Strings", u"", u""));
  EXPECT_FALSE(broken.DeleteSection(u"Strings"));
}

}  // namespace
