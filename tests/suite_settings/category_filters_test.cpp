// The views' category filters turned into saved-filter files during a normal
// settings load: which filters are converted, the flags they end with, the
// 132 bytes of a written file, the name rule, and the paths that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "find/settings/category_filters.h"
#include "find/settings/settings.h"
#include "platform/kernel.h"
#include "registry_fixture.h"

namespace {

using settings_test::SuiteRegistry;

// Category n is bit n % 8 of byte n / 8: 2 and 5 give 0x24 in byte 0, 40 gives 0x01 in byte 5.
// Numbers are not checked and must stay within 0 to 1023.
CategoryFilter WithCategories(DWORD flags, std::initializer_list<int> numbers) {
  CategoryFilter filter;
  filter.flags = flags;
  for (int n : numbers) filter.categories[static_cast<std::size_t>(n / 8)] |= static_cast<BYTE>(1u << (n % 8));
  return filter;
}

// Builds the stored form that the tests both put in the registry and expect in a file: the flags
// in the first four bytes, then the category bits. Category 40 therefore shows up as 0x01 at
// offset 4 + 5 = 9.
std::vector<BYTE> Bytes(const CategoryFilter& filter) {
  std::vector<BYTE> bytes(CategoryFilterSize);
  SetBlockDword(bytes, 0, filter.flags);
  std::copy(filter.categories.begin(), filter.categories.end(), bytes.begin() + 4);
  return bytes;
}

TEST(ConvertFilter, TagsFiltersOfTheOlderFormAndMarksTheOthers) {
  struct Case {
    const char* what;
    CategoryFilter filter;
    DWORD flags;
    bool file;
  };
  // Only flags of exactly 0x1 with two or more categories take the given tag and ask for a file:
  // 0x1 | 0x010000 = 0x00010001. With fewer categories, or with no flags at all, 0x10 is added
  // instead; the last two filters keep their flags.
  const Case cases[] = {
      {"one category", WithCategories(0x1, {7}), 0x11, false},
      {"no category", WithCategories(0x1, {}), 0x11, false},
      {"three categories", WithCategories(0x1, {2, 5, 40}), 0x00010001, true},
      {"all flags zero", WithCategories(0x0, {2, 5}), 0x10, false},
      {"already tagged", WithCategories(0x00020001, {2, 5}), 0x00020001, false},
      {"not by categories", WithCategories(0x4, {2, 5}), 0x4, false},
  };
  for (const Case& c : cases) {
    // Starts as true, so a case that expects false fails if ConvertFilter leaves the value
    // untouched.
    bool file = true;
    const CategoryFilter converted = ConvertFilter(c.filter, 0x010000, &file);
    EXPECT_EQ(converted.flags, c.flags) << c.what;
    EXPECT_EQ(file, c.file) << c.what;
    EXPECT_EQ(converted.categories, c.filter.categories) << c.what;
  }
}

TEST(SavedFilterName, TrimsAndReplacesTheCharactersNoFileNameMayHold) {
  struct Case {
    const char16_t* formatted;
    const char16_t* name;
  };
  // Each forbidden character becomes one underscore, so the length is kept. A name of nothing but
  // spaces ends up empty.
  const Case cases[] = {
      {u" My:Filter ", u"My_Filter"},
      {u"a\\b/c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u"\t Today Filter\r\n", u"Today Filter"},
      {u"   ", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedFilterName(c.formatted), WideString(c.name)) << WideToUtf8(c.formatted);
  // Longer than 250 characters: used unchanged after the trim.
  const WideString longName = WideString(251, u'x') + u":";
  // The colon at the end is the probe: in a shorter name it would turn into an underscore.
  EXPECT_EQ(SavedFilterName(u" " + longName + u" "), longName);
}

class CategoryFilters : public SuiteRegistry {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(u"quorixres");
    ASSERT_NE(library_, nullptr);
    // A settings load does not create the folder, as the last test shows, so it has to exist
    // before LoadSettings runs.
    CreateFilterFolder();
  }
  void TearDown() override { FreeLibrary(library_); }

  // The host's view of the path that FilterFolder returns; the two must be changed together.
  std::filesystem::path FolderOnHost() const {
    return device_.fs() / "Program Files" / "Quorix" / "Filters";
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOnHost()))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<BYTE> FileBytes(const std::string& name) const {
    // A missing file yields an empty vector, so the comparison fails instead of throwing.
    std::ifstream in(FolderOnHost() / name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }

  HINSTANCE library_ = nullptr;
};

TEST_F(CategoryFilters, ANormalLoadWritesOneFilePerOlderFilterWithTwoOrMoreCategories) {
  EXPECT_EQ(FilterFolder(), u"\\Program Files\\Quorix\\Filters");
  ASSERT_TRUE(std::filesystem::is_directory(FolderOnHost()));
  SetBinary(u"CatFilter.Today", Bytes(WithCategories(0x1, {2, 5, 40})));
  // The lowest and highest categories, which set the first bit at offset 4 and the last bit at
  // offset 131 of the 132 bytes.
  SetBinary(u"CatFilter.Tasks", Bytes(WithCategories(0x1, {0, 1023})));
  SetBinary(u"CatFilter.Week", Bytes(WithCategories(0x1, {3})));
  // The high word is already set, so this filter counts as tagged and gets no file despite its two
  // categories.
  SetBinary(u"CatFilter.Agenda", Bytes(WithCategories(0x00100001, {3, 4})));
  std::vector<BYTE> shortValue = Bytes(WithCategories(0x1, {1, 2}));
  // Two categories would earn a file, but a value shorter than 132 bytes is not converted.
  shortValue.resize(100);
  SetBinary(u"CatFilter.Month", shortValue);
  LoadSettings();

  ASSERT_EQ(Files(), (std::vector<std::string>{"Tasks Filter.qxf", "Today Filter.qxf"}));
  EXPECT_EQ(FileBytes("Today Filter.qxf"), Bytes(WithCategories(0x00010001, {2, 5, 40})));
  EXPECT_EQ(FileBytes("Tasks Filter.qxf"), Bytes(WithCategories(0x00400001, {0, 1023})));

  // The registry keeps the older form, so the next start writes the same file again.
  std::filesystem::remove(FolderOnHost() / "Today Filter.qxf");
  LoadSettings();
  EXPECT_EQ(FileBytes("Today Filter.qxf"), Bytes(WithCategories(0x00010001, {2, 5, 40})));
}

TEST_F(CategoryFilters, ASettingsResetConvertsNothing) {
  SetDword(u"ResetSettings", 1);
  // The same filter produces a file in a normal load, so an empty folder here is due to the reset
  // alone.
  SetBinary(u"CatFilter.Today", Bytes(WithCategories(0x1, {2, 5, 40})));
  LoadSettings();
  EXPECT_TRUE(Files().empty());
}

TEST_F(CategoryFilters, WithoutTheFolderNoFileIsWrittenAndTheOtherViewsGoOn) {
  std::filesystem::remove_all(FolderOnHost());
  SetBinary(u"CatFilter.Today", Bytes(WithCategories(0x1, {2, 5})));
  LoadSettings();
  // Asks for the folder itself, because Files would throw when there is no directory to list.
  EXPECT_FALSE(std::filesystem::exists(FolderOnHost()));
}

}  // namespace
