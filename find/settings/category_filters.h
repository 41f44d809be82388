// Category filters: each calendar, task and contact view of the suite keeps a
// 132-byte CategoryFilter in the suite key. A filter of the older form (it
// selects by categories but is not yet tagged with its view) is turned into a
// saved-filter file for that view, "<name>.qxf" in the filter folder beside the
// program file. The registry is never written back, so such a filter gets its
// file written again, with the same content, at every start.
//
// Example (the settings load, on a normal load only):
//   ConvertCategoryFilters(suiteKey);
#pragma once

#include <array>

#include "platform/registry.h"
#include "platform/types.h"
#include "platform/wide_string.h"

// The bytes of a view's filter value and of a saved-filter file.
inline constexpr DWORD CategoryFilterSize = 132;

inline constexpr DWORD FilterSelectsByCategories = 0x00000001;
inline constexpr DWORD FilterDefaultFlags = 0x00000004;
inline constexpr DWORD FilterFewCategories = 0x00000010;
inline constexpr DWORD FilterViewCodes = 0x00FF0000;

struct CategoryFilter {
  DWORD flags = FilterDefaultFlags;
  std::array<BYTE, 128> categories{};  // bit n of byte n / 8 selects category n
};

struct FilterView {
  LPCWSTR valueName;
  DWORD code;
  UINT nameTextId;  // string in the resource library
};

// The views in processing order.
inline constexpr FilterView FilterViews[] = {
    {u"CatFilter.Today", 0x010000, 52000},      {u"CatFilter.HourlyDay", 0x020000, 52001},
    {u"CatFilter.HourlyWeek", 0x040000, 52002}, {u"CatFilter.Week", 0x080000, 52003},
    {u"CatFilter.Agenda", 0x100000, 52012},     {u"CatFilter.Month", 0x200000, 52013},
    {u"CatFilter.Tasks", 0x400000, 52004},      {u"CatFilter.Contacts", 0x800000, 52005}};

// The string of the resource library that formats a saved filter's name.
inline constexpr UINT FilterNameFormatId = 63749;

// The filter folder: the program file's folder followed by "\Filters".
WideString FilterFolder();
// Makes the filter folder; one that exists already or cannot be made is not
// an error. The find tool calls it at start-up, once the device is known.
void CreateFilterFolder();

// The filter as the conversion leaves it; *writeFile tells whether a
// saved-filter file is due.
CategoryFilter ConvertFilter(CategoryFilter filter, DWORD viewCode, bool* writeFile);

// The file name (without folder and extension) for a formatted name: white
// space cut from both ends, then, for 1 to 250 characters, leading spaces and
// each of \ / : * ? " < > | replaced by "_".
WideString SavedFilterName(WideStringView formatted);

// Reads and converts the eight view filters of the open suite key, writing a
// saved-filter file where one is due.
void ConvertCategoryFilters(HKEY suiteKey);
