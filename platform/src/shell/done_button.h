// The done button ("ok") that a full-screen dialog shows at the right end of
// the navigation bar: a tap sends WM_COMMAND IDOK to the dialog. It belongs to
// the dialog and goes when the dialog goes.
#pragma once

#include "platform/windows.h"

namespace quorix::shell {

// Gives `dialog` its done button (once; a second call keeps the first).
HWND AddDoneButton(HWND dialog);
// The done button of `dialog`, or null.
HWND FindDoneButton(HWND dialog);

}  // namespace quorix::shell
