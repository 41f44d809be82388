// The registry on a real registry.db: names that ignore case but keep their
// first spelling, size queries and short buffers, recursive deletion,
// enumeration and handles of deleted keys.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wide_string.h"
#include "temp_device.h"

namespace {

// Runs the registry calls against the TempDevice that each test's own fixture object holds, so no
// test builds on keys left by another. Handles obtained through Create and Open collect in
// opened_, and TearDown closes them once the test body ends. The tests mostly write through one
// handle or spelling and read back through another, so a match shows that both reach the same
// stored key. The static helpers turn status codes into plain values that fit in a single
// expectation.
class RegistryTest : public ::testing::Test {
 protected:
  // A key opened or created for the test, closed at the end.
  HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns a handle.
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, 0, nullptr, &key, disposition), ERROR_SUCCESS);
    opened_.push_back(key);
    return key;
  }
  // Hands the status back unchecked, so tests can also expect a failure; only a handle that was
  // really opened is kept for closing.
  LONG Open(HKEY root, const char16_t* path, HKEY* key) {
    LONG result = RegOpenKeyExW(root, path, 0, 0, key);
    if (result == ERROR_SUCCESS) opened_.push_back(*key);
    return result;
  }
  void TearDown() override {
    // Results are ignored because some tests leave handles whose keys were deleted. This runs
    // before the members are destroyed, so device_ still exists here.
    for (HKEY key : opened_) RegCloseKey(key);
  }
  static void SetDword(HKEY key, const char16_t* name, DWORD value) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  }
  // Every failure becomes nullopt, so a missing value and a deleted key look alike to the caller.
  // A value of another type fails the test but is still returned.
  static std::optional<DWORD> GetDword(HKEY key, const char16_t* name) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return std::nullopt;
    EXPECT_EQ(type, REG_DWORD);
    return value;
  }
  static std::u16string EnumKey(HKEY key, DWORD index) {
    char16_t name[256];
    // Counts UTF-16 units: room including the terminating zero going in, the name without it
    // coming out.
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return u"<none>";
    return std::u16string(name, length);
  }

  quorix::testing::TempDevice device_;
  std::vector<HKEY> opened_;
};

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  DWORD disposition = 0;
  HKEY first = Create(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix Find", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetDword(first, u"SearchType", 2);

  HKEY again = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\halvern\\QUORIX FIND", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(GetDword(again, u"searchtype"), 2u);

  HKEY opened = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\HALVERN", &opened), ERROR_SUCCESS);
  // Index 0 still shows the first spelling, so opening the key again in capitals did not rename
  // it.
  EXPECT_EQ(EnumKey(opened, 0), u"Quorix Find");

  HKEY software = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"sOfTwArE", &software), ERROR_SUCCESS);
  EXPECT_EQ(EnumKey(software, 0), u"Halvern");

  // A value written again under another spelling stays one value with the first name.
  SetDword(again, u"SEARCHTYPE", 1);
  char16_t name[64];
  DWORD nameLength = 64, type = 0, data = 0, size = sizeof data;
  ASSERT_EQ(RegEnumValueW(first, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, nameLength), u"SearchType");
  EXPECT_EQ(data, 1u);
  // The call above lowered this to 10, the length of "SearchType", so the full room has to be
  // given again.
  nameLength = 64;
  EXPECT_EQ(RegEnumValueW(first, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // Case mapping beyond ASCII goes through the platform's mapping.
  HKEY accented = Create(HKEY_CURRENT_USER, u"\u00C9t\u00E9", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Only the case of U+00C9 and U+00E9 differs in a way that ASCII folding would miss; such
  // folding would create a second key here.
  Create(HKEY_CURRENT_USER, u"\u00E9T\u00C9", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  (void)accented;

  // The two roots are separate trees.
  HKEY other = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Halvern", &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SizeQueriesAndShortBuffers) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix");
  const std::u16string text = u"\\Program Files\\Quorix\\Quorix.exe";
  // REG_SZ data is counted in bytes with its zero: 32 characters plus one, times two, is 66.
  const DWORD textBytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(key, u"AppLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), textBytes), ERROR_SUCCESS);
  const BYTE block[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(RegSetValueExW(key, u"Core.Journal", 0, REG_BINARY, block, sizeof block), ERROR_SUCCESS);
  // The literal adds its own zero after the written one, giving the double zero that ends the
  // list: 9 units, 18 bytes.
  const char16_t multi[] = u"one\0two\0";
  ASSERT_EQ(RegSetValueExW(key, u"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi), ERROR_SUCCESS);

  struct Case {
    const char16_t* name;
    DWORD type;
    DWORD size;
  } cases[] = {{u"AppLocation", REG_SZ, textBytes}, {u"core.journal", REG_BINARY, 5}, {u"LIST", REG_MULTI_SZ, sizeof multi}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);

    // One byte too few: 65, 4 and 17 for the three cases. The call must fail yet still report the
    // full size and the type, which is why type is cleared first.
    std::vector<BYTE> small(c.size - 1, 0xEE);
    size = static_cast<DWORD>(small.size());
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, small.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(type, c.type);

    // Three spare bytes show that size comes back as the stored length, not the buffer's.
    std::vector<BYTE> exact(c.size + 3, 0);
    size = static_cast<DWORD>(exact.size());
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, exact.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.size);
  }
  char16_t read[64] = {};
  DWORD size = sizeof read;
  ASSERT_EQ(RegQueryValueExW(key, u"AppLocation", nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(read), text);

  DWORD type = 0;
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer leaves the call no way to know how much room there is.
  EXPECT_EQ(RegQueryValueExW(key, u"AppLocation", nullptr, &type, reinterpret_cast<BYTE*>(read), nullptr), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(RegDeleteValueW(key, u"APPLOCATION"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"AppLocation"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"AppLocation", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeletingAKeyDeletesEverythingUnderIt) {
  HKEY product = Create(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find");
  HKEY options = Create(product, u"Options");
  SetDword(options, u"MatchCase", 1);
  // The missing keys in between are created too, so the deletion below has several levels to
  // clear.
  HKEY deep = Create(product, u"Strings\\Deeper\\Deepest");
  SetDword(deep, u"x", 7);
  HKEY sibling = Create(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix");
  SetDword(sibling, u"Keep", 3);

  HKEY company = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Halvern", &company), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(company, u"QUORIX FIND"), ERROR_SUCCESS);

  HKEY gone = nullptr;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find", &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find\\Strings\\Deeper", &gone), ERROR_FILE_NOT_FOUND);
  // Handles still open on deleted keys fail cleanly.
  EXPECT_FALSE(GetDword(options, u"MatchCase"));
  DWORD one = 1;
  // The handle is still known, hence this code and not the ERROR_INVALID_HANDLE of a closed one.
  EXPECT_EQ(RegSetValueExW(deep, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
  // Recreating gives a new, empty key, never the old values.
  DWORD disposition = 0;
  HKEY recreated = Create(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find\\Options", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_FALSE(GetDword(recreated, u"MatchCase"));
  // The old handle belongs to the deleted key, not to its path, so recreating the path does not
  // revive it.
  EXPECT_FALSE(GetDword(options, u"MatchCase"));

  EXPECT_EQ(GetDword(sibling, u"Keep"), 3u);
  EXPECT_EQ(RegDeleteKeyW(company, u"NoSuchKey"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, EnumerationInCreationOrderWithShortNameBuffers) {
  // The names below are not in alphabetical order; sorted enumeration would put Backlight first.
  HKEY root = Create(HKEY_CURRENT_USER, u"Control Panel");
  Create(root, u"International");
  Create(root, u"Backlight");
  Create(root, u"Owner");
  EXPECT_EQ(EnumKey(root, 0), u"International");
  EXPECT_EQ(EnumKey(root, 1), u"Backlight");
  EXPECT_EQ(EnumKey(root, 2), u"Owner");
  EXPECT_EQ(EnumKey(root, 3), u"<none>");

  // "Owner" needs six units with its terminating zero; five are too few.
  char16_t name[6];
  DWORD length = 5;
  EXPECT_EQ(RegEnumKeyExW(root, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = 6;
  ASSERT_EQ(RegEnumKeyExW(root, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::u16string(name), u"Owner");
  // "International" needs 14 units with its zero, so a short buffer is reported at index 0 too.
  length = 6;
  EXPECT_EQ(RegEnumKeyExW(root, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(RegistryTest, HandlesAndArguments) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x77770)), u"x", 0, 0, &key), ERROR_INVALID_HANDLE);
  // Closing a root succeeds without ending its use: the next calls create keys under it.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  HKEY made = nullptr;
  // Called directly instead of through Create, since the test closes this handle itself and
  // TearDown would close it again.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, nullptr, 0, 0, nullptr, &made, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(made), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(made), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::u16string(256, u'k').c_str(), 0, nullptr, 0, 0, nullptr, &made, nullptr),
            ERROR_INVALID_PARAMETER);
  // An empty sub-key opens the key itself again.
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"", &key), ERROR_SUCCESS);
  EXPECT_EQ(EnumKey(key, 0), u"A");
}

}  // namespace
