// Moving, sizing, showing and restacking windows: one path (SetWindowPos) that
// every such change goes through, with its messages and its invalidation.
#pragma once

#include "platform/windows.h"

namespace quorix::windows {

// Asks the window for its client area (WM_NCCALCSIZE) and keeps the answer.
void RecalculateClientArea(HWND window);

}  // namespace quorix::windows
