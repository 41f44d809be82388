// Resource libraries and a program's own embedded resources.
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/resources.h"
#include "test_resource_ids.h"

namespace {

// Exercises reading strings, dialog templates and menus out of a resource library, and raw
// resources out of the running program. The fixture loads the library by name before a test body
// and frees it afterwards, so the bodies share nothing but the open handle. The assertion on that
// handle keeps a body from running when loading fails. The last test works without the fixture,
// since its module is the program itself.
class ResourceLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(u"quorixtestres");
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override { FreeLibrary(library_); }
  HINSTANCE library_ = nullptr;
};

TEST_F(ResourceLibraryTest, LoadStringWithoutBufferPointsAtTheStoredText) {
  // With no buffer and a size of 0 the result is a pointer to the text, not a length, hence the
  // cast. A missing string would give 0, which the null check catches before the text is read.
  auto text = reinterpret_cast<LPCWSTR>(LoadStringW(library_, kStringTitle, nullptr, 0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WideView(text), u"Find");
  // The same text each time: it is the library's own.
  EXPECT_EQ(text, reinterpret_cast<LPCWSTR>(LoadStringW(library_, kStringTitle, nullptr, 0)));
}

TEST_F(ResourceLibraryTest, LoadStringCopiesAndTruncatesIntoABuffer) {
  // Five places hold four characters and the terminator, so "Searching..." is cut to "Sear" and
  // the returned 4 leaves the terminator out.
  WCHAR buffer[5];
  EXPECT_EQ(LoadStringW(library_, kStringSearching, buffer, 5), 4);
  EXPECT_EQ(WideView(buffer), u"Sear");
  WCHAR whole[64];
  EXPECT_EQ(LoadStringW(library_, kStringSearching, whole, 64), 12);
  EXPECT_EQ(WideView(whole), u"Searching...");
}

TEST_F(ResourceLibraryTest, MissingStringsAndTemplatesAreReported) {
  // Starts out non-empty so that the check for 0 below proves the failed call emptied the buffer.
  WCHAR buffer[8] = u"x";
  EXPECT_EQ(LoadStringW(library_, 12345, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadStringW(library_, 12345, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(quorix::FindDialogResource(library_, 999), nullptr);
  // The program itself carries no library tables.
  EXPECT_EQ(LoadStringW(nullptr, kStringTitle, nullptr, 0), 0);
}

TEST_F(ResourceLibraryTest, TemplatesAndMenusAreFoundById) {
  const QuorixDialogResource* dialog = quorix::FindDialogResource(library_, kDialogAll);
  ASSERT_NE(dialog, nullptr);
  EXPECT_GT(dialog->controlCount, 5u);
  const QuorixMenuResource* menu = quorix::FindMenuResource(library_, kMenuBar);
  ASSERT_NE(menu, nullptr);
  // Must stop the test on a mismatch, because the next check indexes the second item, "Tools",
  // whose popup holds two entries.
  ASSERT_EQ(menu->count, 2u);
  EXPECT_EQ(menu->items[1].popupCount, 2u);
}

TEST(EmbeddedResourceTest, TheProgramFindsItsHighResolutionValueThroughItsInstance) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, u"HI_RES_AWARE", u"CEUX");
  ASSERT_NE(found, nullptr);
  // The size has to be known before the bytes are read as one WORD.
  ASSERT_EQ(SizeofResource(self, found), 2u);
  const auto* value = static_cast<const WORD*>(LockResource(LoadResource(self, found)));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 1);
  EXPECT_EQ(FindResourceW(self, u"NO_SUCH", u"CEUX"), nullptr);
}

}  // namespace
