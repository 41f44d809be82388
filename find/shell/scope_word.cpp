// The ScopeWord scan (see scope_word.h).
#include "find/shell/scope_word.h"

#include <array>

#include "find/ui/find_dialog_messages.h"
#include "platform/windows.h"

namespace {

// Looks for each table word as a plain substring of the command line and posts the matching
// indexes to the find dialog, which applies them in the order they arrive.
struct ScopeWordEntry {
  WideStringView word;
  WPARAM scopeIndex;
};

// An index is a position in the dialog's scope list, so this table must keep to the order of
// ScopeEntries in the dialog.
constexpr std::array<ScopeWordEntry, 5> ScopeWords = {{
    {u"AllItems", 0},
    {u"AlarmNotes", 1},
    {u"Appointments", 2},
    {u"Contacts", 3},
    {u"Tasks", 4},
}};

}  // namespace

std::vector<WPARAM> ScanScopeWords(WideStringView commandLine) {
  std::vector<WPARAM> indexes;
  for (const ScopeWordEntry& entry : ScopeWords)
    if (commandLine.find(entry.word) != WideStringView::npos) indexes.push_back(entry.scopeIndex);
  return indexes;
}

void PostScopeWords(HWND findDialog, WideStringView commandLine) {
  for (WPARAM index : ScanScopeWords(commandLine)) PostMessageW(findDialog, WM_FIND_SELECT_SCOPE, index, 0);
}
