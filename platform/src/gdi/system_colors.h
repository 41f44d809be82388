// The platform's system colours (a fixed handheld scheme) by index.
#pragma once

#include <optional>

#include "platform/types.h"

namespace quorix::gdi {

constexpr int kSystemColorCount = 27;

// The colour of an index given with or without SYS_COLOR_INDEX_FLAG; nothing
// for an unknown index.
std::optional<COLORREF> SystemColor(int index);

// The plain index (flag removed) when the index is known, else -1.
int PlainSystemColorIndex(int index);

}  // namespace quorix::gdi
