// The pieces of the default window procedure that other files of the windows
// area own (window text lives with the window's slots).
#pragma once

#include "platform/windows.h"

namespace quorix::windows {

LRESULT StoreWindowText(HWND window, LPCWSTR text);
LRESULT CopyWindowText(HWND window, LPWSTR buffer, int size);
LRESULT WindowTextLength(HWND window);

}  // namespace quorix::windows
