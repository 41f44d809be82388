// Finding the window at a point of the screen.
#pragma once

#include "windows/window_table.h"

namespace quorix::windows {

// The deepest shown window whose rectangle holds the screen point, searching
// top-level windows and children from front to back; null when none.
Window* WindowAtLocked(POINT screenPoint);

}  // namespace quorix::windows
