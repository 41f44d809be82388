// The FindDialog: the find tool's working surface, a modeless dialog from
// template 624 of the resource library that fills the main window. It starts
// the search engine when it is created, hands it the typed text (Prepare), the
// scope and the final text (Find) or a stop, switches between idle and
// searching, and puts every hit the engine posts into the results list.
//
// Example (the main window's creation):
//   HWND dialog = CreateFindDialog(ResourceInstance(), mainWindow, engine);
#pragma once

#include "find/engine/search_coordinator.h"
#include "platform/types.h"

// Control ids of template 624.
constexpr int IDC_FIND_TEXT = 1000;
constexpr int IDC_FIND_SCOPE = 1001;
constexpr int IDC_FIND_RESULTS = 1002;
constexpr int IDC_FIND_BUTTON = 1003;
constexpr int IDC_FIND_TEXT_CAPTION = 1006;
constexpr int IDC_FIND_SCOPE_CAPTION = 1007;
constexpr int IDC_FIND_TEXT_DROP = 1014;
constexpr int IDC_FIND_TEXT_LABEL = 1015;
constexpr int IDC_FIND_SCOPE_DROP = 1016;
constexpr int IDC_FIND_SCOPE_LABEL = 1017;

constexpr WORD FindDialogTemplate = 624;

// Creates the dialog as a child of `owner`, starting `engine` for it; null when
// the template cannot be made. The engine must outlive the dialog.
HWND CreateFindDialog(HINSTANCE resources, HWND owner, SearchCoordinator* engine);

// Frees the FindResults of WM_FIND_RESULT messages still queued on this thread
// for `window` (null: for any window, also one already destroyed). The dialog
// does it when it is destroyed; the program does it again once the engine has
// ended, for hits that reached the queue while the dialog was going.
void FreeQueuedFindResults(HWND window);
