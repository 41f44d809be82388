// Copying a text into a caller's buffer the way the platform's getters do.
#pragma once

#include <algorithm>

#include "platform/wide_string.h"

namespace quorix::windows {

// At most size - 1 units and a terminating zero; returns the units copied.
inline int CopyTextOut(WideStringView text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int count = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return count;
}

}  // namespace quorix::windows
