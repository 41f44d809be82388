// Messages the window system posts to itself; they lie in the range of
// registered messages and never reach a window procedure.
#pragma once

#include "platform/types.h"

namespace quorix::windows {

// Asks the window's own thread to activate it (a foreground request from
// another thread, posted, or from another process, sent).
constexpr UINT kForegroundRequest = 0xC0F0;

}  // namespace quorix::windows
