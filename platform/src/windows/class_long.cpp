// Reading a window's class values back (GetClassLongPtrW).
#include "platform/errors.h"
#include "platform/windows.h"
#include "windows/window_class_table.h"
#include "windows/window_table.h"

using namespace quorix::windows;

// Looks the window up in the shared table under its lock and returns one value from its class
// description, so windows of the same class give the same answer. Zero can also be a real value,
// such as a class without an icon; the last error set here tells an unknown window from an
// unsupported index.
ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  auto lock = WindowTable::Instance().Lock();
  Window* found = WindowTable::Instance().FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const WNDCLASSW& description = found->windowClass->description;
  switch (index) {
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(description.hIcon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(description.hbrBackground);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(description.hInstance);
    case GCL_STYLE: return description.style;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}
