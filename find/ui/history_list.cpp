// The search field's drop-down list (see history_list.h).
#include "find/ui/history_list.h"

#include "platform/controls.h"
#include "platform/windows.h"

// Empties the list before adding the history's texts one by one, so a repeated call replaces the
// entries instead of duplicating them.
void FillHistoryList(HWND comboBox, const SearchHistory& history) {
  SendMessageW(comboBox, CB_RESETCONTENT, 0, 0);
  for (const WideString& entry : history.Texts())
    SendMessageW(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}
