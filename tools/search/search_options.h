// The command line of quorix-search:
//
//   quorix-search [--device DIR] [--scope all|appointments|contacts|tasks|notes]
//                 [--type both|fields|notes] [--case] [--json] TEXT
//
// --type picks what the matchers look at, as the find tool's options do: other
// fields and notes (both), other fields only (fields, the default) or notes
// only; --case compares case-sensitively.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "find/engine/engine_messages.h"

namespace quorix::search_tool {

struct SearchOptions {
  std::string device;  // empty: the usual device folder
  SearchScope scope = SearchScopeAll;
  DWORD searchType = 1;  // 0 fields and notes, 1 fields only, 2 notes only
  bool matchCase = false;
  bool json = false;
  bool help = false;
  std::string text;
};

// The options, or nothing with the reason in error.
std::optional<SearchOptions> ParseSearchOptions(const std::vector<std::string>& args, std::string& error);

std::string SearchUsage();

}  // namespace quorix::search_tool
