// ScopeWord: the words of the find tool's command line that choose where the
// search starts. Each word of the table that occurs anywhere in the command
// line (case-sensitive) selects its scope entry of the find dialog, in table
// order, so the last word of the table that occurs wins.
//
// Example: "AllItems Tasks" gives the scope indexes 0, then 4.
#pragma once

#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

// The scope indexes of the words found, in table order.
std::vector<WPARAM> ScanScopeWords(WideStringView commandLine);

// Posts WM_FIND_SELECT_SCOPE for each word found to the find dialog.
void PostScopeWords(HWND findDialog, WideStringView commandLine);
