// The find tool's access to the suite's resource library (quorixres), which
// holds every text, dialog template and menu it shows, and to its own module:
// the two instances, set once at start-up, LoadResourceString and
// ResourceMessageBox.
#pragma once

#include "platform/types.h"

// The resource library and the program's own module (icons and bitmaps).
HINSTANCE ResourceInstance();
HINSTANCE OwnInstance();
void SetShellInstances(HINSTANCE resourceLibrary, HINSTANCE own);

// String `id` of the resource library: the library's own NUL-terminated text,
// valid while the library is loaded. A missing string (or no library) gives
// the empty text, so that callers can always use the result as a text.
LPCWSTR LoadResourceString(UINT id);

// A message box with the strings textId and titleId of the resource library;
// returns the box's result.
int ResourceMessageBox(HWND owner, UINT textId, UINT titleId, UINT style);
