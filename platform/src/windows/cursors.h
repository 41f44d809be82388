// The current cursor. The handheld has no pointer to draw; only the wait
// cursor is visible, as the indicator in the middle of the screen.
#pragma once

namespace quorix::windows {

bool WaitCursorShown();

}  // namespace quorix::windows
