// The resource library the control and dialog tests load by name
// ("quorixtestres"): a few strings, dialog templates with every control kind,
// and a menu with a popup.
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/resources.h"
#include "test_resource_ids.h"

namespace {

// Builds a small resource library from constant tables. Strings stand alone, while a dialog points
// to its control array and a menu to its bar, whose second item points on to a popup array. Inner
// arrays therefore come before the tables that refer to them, and their lengths are taken with
// std::size so that added rows are counted. The macro at the end receives the three outer tables.
constexpr QuorixStringResource kStrings[] = {
    {kStringTitle, u"Find"},
    {kStringSearching, u"Searching..."},
};

constexpr DWORD kChild = WS_VISIBLE;
// Order matters here. WS_GROUP on "One" opens the radio group and the next WS_GROUP, on "Case",
// closes it, so "One", "Two" and "Three" exclude one another. A control placed between them would
// join that group.
constexpr QuorixDialogControl kControls[] = {
    {u"EDIT", u"", kEditId, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 4, 100, 12},
    {u"STATIC", u"Label", kLabelId, kChild | SS_NOTIFY, 0, 4, 20, 60, 10},
    {u"BUTTON", u"Push", kPushId, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 20, 40, 14},
    {u"BUTTON", u"", kOwnerDrawnId, kChild | BS_OWNERDRAW, 0, 114, 20, 20, 14},
    {u"BUTTON", u"One", kRadioFirst, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 38, 50, 10},
    {u"BUTTON", u"Two", kRadioFirst + 1, kChild | BS_AUTORADIOBUTTON, 0, 4, 50, 50, 10},
    {u"BUTTON", u"Three", kRadioFirst + 2, kChild | BS_AUTORADIOBUTTON, 0, 4, 62, 50, 10},
    {u"BUTTON", u"Case", kCheckId, kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 60, 38, 60, 10},
    {u"COMBOBOX", u"", kComboEditId, kChild | WS_TABSTOP | CBS_DROPDOWN, 0, 4, 76, 100, 60},
    {u"COMBOBOX", u"", kComboListId, kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 4, 92, 100, 60},
    {u"SysListView32", u"", kListId, kChild | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 110, 160,
     70},
    {u"BUTTON", u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 110, 76, 40, 14},
    {u"BUTTON", u"Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 110, 92, 40, 14},
};

// The dialog is 160 by 190 units; its lowest control, the list view, starts at 110 and is 70 high,
// ending at 180.
constexpr QuorixDialogResource kDialogs[] = {
    {kDialogAll, WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 190, u"Controls", u"Tahoma", 8, kControls,
     static_cast<unsigned>(std::size(kControls))},
};

constexpr QuorixMenuItem kPopup[] = {
    {u"Options...", kCommandOptions, 0, nullptr, 0},
    {u"About", kCommandAbout, 0, nullptr, 0},
};
// An item either carries a command id with no popup, like "Done", or a popup with command 0, like
// "Tools".
constexpr QuorixMenuItem kBar[] = {
    {u"Done", kCommandDone, 0, nullptr, 0},
    {u"Tools", 0, 0, kPopup, static_cast<unsigned>(std::size(kPopup))},
};
constexpr QuorixMenuResource kMenus[] = {{kMenuBar, kBar, static_cast<unsigned>(std::size(kBar))}};

}  // namespace

QUORIX_RESOURCE_LIBRARY(kStrings, kDialogs, kMenus);
