// Converting the views' category filters into saved-filter files (see
// category_filters.h).
#include "find/settings/category_filters.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "find/settings/suite_text.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/text_format.h"
#include "platform/unique_handle.h"

namespace {

constexpr std::size_t LongestNameToClean = 250;
constexpr WideStringView FilterExtension = u".qxf";

bool IsWhiteSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Every failure, including a stored value of the wrong size, returns the default filter: flags
// 0x00000004 and no categories. ConvertFilter leaves such a filter unchanged and asks for no file,
// so a missing value needs no special case in the caller.
CategoryFilter ReadFilter(HKEY suiteKey, LPCWSTR valueName) {
  CategoryFilter filter;
  DWORD size = 0;
  // Passing no buffer asks only for the stored size, so a value that is not exactly 132 bytes is
  // turned down before its data is read.
  if (RegQueryValueExW(suiteKey, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size != CategoryFilterSize)
    return filter;
  BYTE bytes[CategoryFilterSize] = {};
  // The size is checked again because the value can change between the two queries.
  if (RegQueryValueExW(suiteKey, valueName, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS ||
      size != CategoryFilterSize)
    return filter;
  // The flags are stored low byte first: bytes 01 00 02 00 give 0x00020001.
  filter.flags = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                 (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  std::memcpy(filter.categories.data(), bytes + 4, filter.categories.size());
  return filter;
}

int CountCategories(const CategoryFilter& filter) {
  int count = 0;
  for (BYTE b : filter.categories) count += std::popcount(static_cast<unsigned>(b));
  return count;
}

// Writes the 132 bytes, replacing any file of that name. A path beyond the
// platform's limit is skipped rather than cut, so no other file is hit.
void WriteSavedFilter(const WideString& name, const CategoryFilter& filter) {
  // CreateFileW makes no folders, so CreateFilterFolder has to come first; without the folder the
  // open fails and the filter is skipped silently.
  const WideString path = FilterFolder() + u"\\" + name + WideString(FilterExtension);
  // MAX_PATH counts the terminating zero, so the longest path accepted has MAX_PATH - 1 units.
  if (path.size() >= MAX_PATH) return;
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return;
  BYTE bytes[CategoryFilterSize] = {};
  // Mirrors the byte order of ReadFilter, so a saved file has the same layout as the registry
  // value.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(filter.flags >> (8 * i));
  std::memcpy(bytes + 4, filter.categories.data(), filter.categories.size());
  DWORD written = 0;
  WriteFile(file.Get(), bytes, CategoryFilterSize, &written, nullptr);
}

}  // namespace

WideString FilterFolder() {
  // The zeroed buffer reads as an empty path if the call fails; an empty path, like one without a
  // backslash, gives "\Filters" in the root.
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const WideStringView program = WideView(path);
  const std::size_t slash = program.rfind(u'\\');
  return WideString(program.substr(0, slash == WideStringView::npos ? 0 : slash)) + u"\\Filters";
}

void CreateFilterFolder() { CreateDirectoryW(FilterFolder().c_str(), nullptr); }

CategoryFilter ConvertFilter(CategoryFilter filter, DWORD viewCode, bool* writeFile) {
  *writeFile = false;
  // Any bit of the FilterViewCodes mask counts as a tag, so a filter already tagged for some view
  // passes through unchanged.
  if ((filter.flags & FilterSelectsByCategories) != 0 && (filter.flags & FilterViewCodes) == 0) {
    if (CountCategories(filter) < 2) {
      filter.flags |= FilterFewCategories;
    } else {
      // With three categories, flags 0x00000001 and view code 0x020000 become 0x00020001 and a
      // file is due; with one category they become 0x00000011 and none is.
      filter.flags |= viewCode;
      *writeFile = true;
    }
  } else if (filter.flags == 0) {
    filter.flags = FilterFewCategories;
  }
  return filter;
}

WideString SavedFilterName(WideStringView formatted) {
  std::size_t first = 0;
  std::size_t last = formatted.size();
  while (first < last && IsWhiteSpace(formatted[first])) ++first;
  while (last > first && IsWhiteSpace(formatted[last - 1])) --last;
  // "  a/b:c " is cut to "a/b:c" here and ends as "a_b_c"; text of white space alone gives an
  // empty name.
  WideString name(formatted.substr(first, last - first));
  if (name.empty() || name.size() > LongestNameToClean) return name;
  for (std::size_t i = 0; i < name.size() && name[i] == u' '; ++i) name[i] = u'_';
  static constexpr WideStringView Reserved = u"\\/:*?\"<>|";
  std::replace_if(name.begin(), name.end(), [](WCHAR c) { return Reserved.find(c) != WideStringView::npos; }, u'_');
  return name;
}

void ConvertCategoryFilters(HKEY suiteKey) {
  for (const FilterView& view : FilterViews) {
    bool writeFile = false;
    const CategoryFilter filter = ConvertFilter(ReadFilter(suiteKey, view.valueName), view.code, &writeFile);
    // Flags that ConvertFilter changed without asking for a file are dropped here with the local
    // copy.
    if (!writeFile) continue;
    const WideString name = FormatTexts(SuiteResourceText(FilterNameFormatId), {SuiteResourceText(view.nameTextId)});
    WriteSavedFilter(SavedFilterName(name), filter);
  }
}
