// The search field's drop-down list filled from the SearchHistory.
#pragma once

#include "find/settings/find_options.h"
#include "platform/types.h"

// Empties the combo box's list, then adds every history entry, most recent first.
void FillHistoryList(HWND comboBox, const SearchHistory& history);
