// The active window, the focus and the foreground window, and how they move:
// WM_ACTIVATE to the old active window (WA_INACTIVE) and then to the new one,
// WM_KILLFOCUS to the old focus and then WM_SETFOCUS to the new one.
#pragma once

#include "platform/windows.h"

namespace quorix::windows {

// Activates a top-level window (null: none); returns the previously active one.
HWND ActivateWindow(HWND topLevel, WORD how);
// A tap on `target` activates its top-level window unless it is active already
// or does not take activation.
void ActivateForTap(HWND target);
// After `leaving` is hidden or destroyed: activates the frontmost other shown
// top-level window of the same thread, or none.
void ActivateNextAfter(HWND leaving);
// Takes the focus away from `window` and its descendants (WM_KILLFOCUS).
void DropFocusWithin(HWND window);

}  // namespace quorix::windows
