// The drawn input panel: a window just above the menu bar showing the small
// keyboard (keyboard_layout.h). A tap on a key sends its key to the window
// with the focus the way a keyboard does (key down, key up; the program's
// TranslateMessage makes the character), so typing on the panel and on a
// keyboard look the same to the program. Shift is latched for the next key.
// The panel never takes the activation or the focus.
#pragma once

#include "platform/windows.h"

namespace quorix::shell {

// Opens the panel on the calling thread (it handles the panel's taps).
HWND OpenInputPanelWindow();
// Closes it from any thread.
void CloseInputPanelWindow(HWND panel);

}  // namespace quorix::shell
