// The OptionsDialog's procedure (see options_dialog.h).
#include "find/ui/options_dialog.h"

#include <iterator>

#include "find/settings/app_registry.h"
#include "find/settings/find_options.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace {

// Full screen, a done button, the input panel lowered.
constexpr DWORD OptionsDialogFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;

// OnDone stores a button's position in this array as the search type, so the order must match the
// SearchType constants: with the fields-only button checked, the loop stops at index 1 and
// searchType becomes 1.
constexpr int SearchTypeButtons[] = {IDC_OPTIONS_FIELDS_AND_NOTES, IDC_OPTIONS_FIELDS_ONLY, IDC_OPTIONS_NOTES_ONLY};

void OnInitDialog(HWND dialog, HINSTANCE resources) {
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, OptionsDialogFlags};
  SHInitDialog(&init);
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  bar.hwndParent = dialog;
  bar.dwFlags = SHCMBF_EMPTYBAR;
  bar.hInstRes = resources;
  SHCreateMenuBar(&bar);

  // The stored state, not what is in memory, is what the dialog shows.
  FindOptions& options = GlobalFindOptions();
  options.Load(TheAppRegistry());
  // Fields and notes doubles as the fallback: a stored type that matches neither test below, say
  // 7, shows this button, and pressing done then saves 0.
  int checked = IDC_OPTIONS_FIELDS_AND_NOTES;
  if (options.searchType == SearchTypeFieldsOnly) checked = IDC_OPTIONS_FIELDS_ONLY;
  if (options.searchType == SearchTypeNotesOnly) checked = IDC_OPTIONS_NOTES_ONLY;
  // Clears every button in the id range before checking one, which relies on the three ids being
  // consecutive (1010 to 1012).
  CheckRadioButton(dialog, IDC_OPTIONS_FIELDS_AND_NOTES, IDC_OPTIONS_NOTES_ONLY, checked);
  CheckDlgButton(dialog, IDC_OPTIONS_MATCH_CASE, options.searchCase != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void OnDone(HWND dialog) {
  if (HWND bar = SHFindMenuBar(dialog)) DestroyWindow(bar);
  FindOptions& options = GlobalFindOptions();
  // If no button is checked, the loop runs out and searchType keeps its loaded value.
  for (DWORD type = 0; type < std::size(SearchTypeButtons); ++type) {
    if (IsDlgButtonChecked(dialog, SearchTypeButtons[type]) == BST_CHECKED) {
      options.searchType = type;
      break;
    }
  }
  options.searchCase = IsDlgButtonChecked(dialog, IDC_OPTIONS_MATCH_CASE) == BST_CHECKED ? 1 : 0;
  // Both options are already in the shared FindOptions here, so memory and registry agree once the
  // dialog closes.
  options.Save(TheAppRegistry());
  EndDialog(dialog, 0);
}

INT_PTR OptionsDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, reinterpret_cast<HINSTANCE>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_OPTIONS_CLEAR_HISTORY) {
        // Acts at once on the shared options and leaves the dialog open, without waiting for the
        // done button.
        GlobalFindOptions().ClearHistory();
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        OnDone(dialog);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunOptionsDialog(HINSTANCE resources, HWND owner) {
  // The module handle travels as the init parameter because OnInitDialog needs it to create the
  // menu bar.
  return DialogBoxParamW(resources, MAKEINTRESOURCEW(OptionsDialogTemplate), owner, &OptionsDialogProcedure,
                         reinterpret_cast<LPARAM>(resources));
}
