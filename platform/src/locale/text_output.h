// Handing a text to a caller's buffer the way the locale operations do: the size
// query (buffer size 0), the count written including the terminator, or 0 with
// ERROR_INSUFFICIENT_BUFFER / ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/errors.h"
#include "platform/wide_string.h"

namespace quorix::locale {

inline int CopyResult(WideStringView text, LPWSTR buffer, int bufferSize) {
  const auto needed = static_cast<int>(text.size() + 1);
  if (bufferSize == 0) return needed;
  if (bufferSize < 0 || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bufferSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return needed;
}

}  // namespace quorix::locale
