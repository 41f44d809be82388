// The platform's cursor operations (see cursors.h).
#include "windows/cursors.h"

#include <atomic>

#include "platform/errors.h"
#include "platform/windows.h"
#include "windows/screen_composer.h"

namespace quorix::windows {
namespace {

// The platform's cursors are fixed objects; their handles are fixed values.
HCURSOR const kArrow = reinterpret_cast<HCURSOR>(std::uintptr_t{0x7F00} << 4);
HCURSOR const kWait = reinterpret_cast<HCURSOR>(std::uintptr_t{0x7F02} << 4);

std::atomic<HCURSOR> current{kArrow};

}  // namespace

bool WaitCursorShown() { return current.load() == kWait; }

}  // namespace quorix::windows

using namespace quorix::windows;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!instance && name == IDC_ARROW) return kArrow;
  if (!instance && name == IDC_WAIT) return kWait;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = current.exchange(cursor);
  if (previous != cursor) MarkScreenChanged();
  return previous;
}

HCURSOR GetCursor() { return current.load(); }
