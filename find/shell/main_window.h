// The MainWindow of the find tool: a full-screen top-level window of class
// "Quorix Find App" with the menu bar of menu 316 and the FindDialog filling
// its client area. Destroying it ends the message loop.
#pragma once

#include "find/engine/search_coordinator.h"
#include "platform/types.h"

// The menu command that opens the options dialog.
constexpr WORD IDM_FIND_OPTIONS = 42109;
// Accepted from other programs of the suite: brings the find dialog forward.
constexpr UINT WM_SHOW_FIND_DIALOG = 6383;

constexpr UINT FindMenuBarId = 316;
// The program's icon group (its own resources), the main window class's icon.
constexpr WORD ProgramIcon = 1;

// Registers the class and creates the window, then shows it with showCommand;
// null when it cannot be made. The engine is handed to the find dialog.
HWND CreateMainWindow(HINSTANCE own, LPCWSTR title, int showCommand, SearchCoordinator* engine);

// The find dialog of the main window (null when it could not be made or is gone).
HWND MainFindDialog();

// Reads the input panel's state into the main window's record (start-up step
// and deactivation).
void RememberInputPanelState();
