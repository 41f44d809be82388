// How the parts of a combo box talk to each other: private messages between
// the combo box, its edit child and its popup list. Values lie in the range the
// platform leaves to a class's own use, above every message the programs send.
#pragma once

#include "platform/windows.h"

namespace quorix::controls {

// Combo box -> its edit child: hand the list keys (up, down, F4, Enter,
// Escape) to the parent from now on.
constexpr UINT kEditForwardListKeys = WM_USER + 0x3F00;
// Popup list -> its combo box: the user picked item wParam (or cancelled with -1).
constexpr UINT kComboListPicked = WM_USER + 0x3F01;

}  // namespace quorix::controls
