// The find tool from start to end: single instance, resource library, drawing
// resources, main window and find dialog, outside components, the ScopeWords of
// the command line, the message loop and the clean-up in its fixed order.
#pragma once

#include "platform/types.h"

// The text shown when the resource library cannot be loaded.
inline constexpr LPCWSTR MissingResourceLibraryText = u"Unable to load Quorix resource DLL.\n\nPlease re-install Quorix.";

// Returns the program's exit code: 0 when it stops early, otherwise the code
// that ended the message loop.
int RunFindApp(HINSTANCE instance, LPCWSTR commandLine, int showCommand);

// The same in three steps, for a driver that runs the messages itself (the
// headless demo): StartFindApp does everything up to the message loop and
// returns false when the program stops early; EndFindApp cleans up.
bool StartFindApp(HINSTANCE instance, LPCWSTR commandLine, int showCommand);
int RunFindMessageLoop();
void EndFindApp();
