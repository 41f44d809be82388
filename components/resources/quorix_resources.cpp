// quorixres, the suite's resource library as the find tool uses it: every text
// it shows, the find dialog (template 624), the options dialog (template 625)
// and the find tool's menu bar (menu 316). Positions are in dialog units of
// 8-point Tahoma, laid out for the 240-pixel-wide screen (about 160 units);
// the find dialog re-lays its controls out for the real width at run time.
#include <array>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/resources.h"

namespace {

constexpr QuorixStringResource Strings[] = {
    // Names of the suite's views, used for saved-filter file names.
    {52000, u"Today"},
    {52001, u"Hourly Day"},
    {52002, u"Hourly Week"},
    {52003, u"Week"},
    {52004, u"Tasks"},
    {52005, u"Contacts"},
    {52012, u"Agenda"},
    {52013, u"Month"},
    // Kind label of a plain note.
    {63604, u"Note"},
    // The find tool's title.
    {63651, u"Find"},
    // Scope entries and kind labels.
    {63652, u"All Items"},
    {63653, u"Alarm Notes"},
    {63654, u"Alarm Note"},
    {63655, u"Appointments"},
    {63656, u"Appointment"},
    {63657, u"Contacts"},
    {63658, u"Contact"},
    {63659, u"Tasks"},
    {63660, u"Task"},
    {63661, u"All-day Event"},
    // Results list and Find/Stop button.
    {63662, u"Results"},
    {63663, u"The search could not be started."},
    {63664, u"Searching..."},
    {63665, u"Find"},
    {63666, u"Stop"},
    {63667, u"No matching items."},
    // Saved-filter file name of a view: the view's name is the argument.
    {63749, u"%s Filter"},
    // An alarm's day (weekday or date), then its time.
    {64391, u"%s %s"},
    // Kind label of an alarm note without an alarm id.
    {64923, u"Dated Note"},
};

constexpr DWORD Visible = WS_VISIBLE;

// The find dialog. Control 1000 is shown at start; label 1015 and button 1014
// lie where it lies and start hidden; label 1017 and button 1016 lie where the
// scope box 1001 lies. Each drop-down button comes before its label, so that it
// lies above the label's right end (the layout lets the label run under it).
constexpr QuorixDialogControl FindDialogControls[] = {
    {WC_STATIC, u"Find:", 1006, Visible | SS_LEFT, 0, 2, 3, 24, 10},
    {WC_COMBOBOX, u"", 1000, Visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 28, 1, 96, 80},
    {WC_BUTTON, u"", 1014, BS_OWNERDRAW, 0, 113, 2, 11, 11},
    {WC_STATIC, u"", 1015, SS_LEFT | SS_NOTIFY | WS_BORDER, 0, 28, 2, 84, 11},
    {WC_STATIC, u"In:", 1007, Visible | SS_LEFT, 0, 2, 17, 24, 10},
    {WC_COMBOBOX, u"", 1001, Visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 28, 15, 96, 80},
    {WC_BUTTON, u"", 1016, Visible | BS_OWNERDRAW, 0, 113, 16, 11, 11},
    {WC_STATIC, u"", 1017, Visible | SS_LEFT | SS_NOTIFY, 0, 28, 16, 84, 11},
    {WC_BUTTON, u"Find", 1003, Visible | WS_TABSTOP | BS_OWNERDRAW, 0, 126, 0, 34, 29},
    {WC_LISTVIEW, u"", 1002,
     Visible | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0, 0, 30,
     160, 150},
};

// The options dialog: what to search and whether case matters.
constexpr QuorixDialogControl OptionsDialogControls[] = {
    {WC_STATIC, u"Search in:", 0xFFFF, Visible | SS_LEFT, 0, 6, 6, 148, 10},
    {WC_BUTTON, u"Item fields and notes", 1010, Visible | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 18, 144,
     12},
    {WC_BUTTON, u"Item fields only", 1011, Visible | BS_AUTORADIOBUTTON, 0, 10, 32, 144, 12},
    {WC_BUTTON, u"Notes only", 1012, Visible | BS_AUTORADIOBUTTON, 0, 10, 46, 144, 12},
    {WC_BUTTON, u"Match case", 1013, Visible | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 6, 66, 148, 12},
    {WC_BUTTON, u"Clear search history", 1004, Visible | WS_TABSTOP | BS_PUSHBUTTON, 0, 6, 86, 90, 14},
};

constexpr QuorixDialogResource Dialogs[] = {
    {624, WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 160, 180, u"", u"Tahoma", 8, FindDialogControls,
     static_cast<unsigned>(std::size(FindDialogControls))},
    {625, WS_POPUP | DS_SETFONT, 0, 0, 0, 160, 180, u"Find Options", u"Tahoma", 8, OptionsDialogControls,
     static_cast<unsigned>(std::size(OptionsDialogControls))},
};

constexpr QuorixMenuItem FindMenuBar[] = {
    {u"Options", 42109, 0, nullptr, 0},
};

constexpr QuorixMenuResource Menus[] = {
    {316, FindMenuBar, static_cast<unsigned>(std::size(FindMenuBar))},
};

}  // namespace

QUORIX_RESOURCE_LIBRARY(Strings, Dialogs, Menus);
