// The list a menu bar item with a popup opens upward: its items stacked, a tap
// on one sends its command to the target window and closes the list, a tap
// anywhere else just closes it.
#pragma once

#include "shell/menu_layout.h"

namespace quorix::shell {

// Opens the list with its bottom-left corner at `anchor` (screen coordinates),
// owned by `owner`; commands go to `target`. Returns the list window.
HWND OpenMenuPopup(HWND owner, HWND target, MenuItems items, POINT anchor);

}  // namespace quorix::shell
