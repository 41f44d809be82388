// The case-insensitive form of a name (file, folder, registry key or value):
// every UTF-16 unit through the platform's single-character upper-case mapping,
// the way the handheld compares names. Two names are the same name when their
// folded forms are equal.
#pragma once

#include "platform/case_map.h"
#include "platform/wide_string.h"

namespace quorix {

inline WideString FoldName(WideStringView name) {
  WideString folded(name);
  for (auto& unit : folded) unit = CharUpperUnit(unit);
  return folded;
}

}  // namespace quorix
