// Where the shell's pieces sit on the device screen: the menu bar across the
// bottom with the input panel's button at its right end, the input panel just
// above the bar, and a dialog's done button at the right end of the navigation
// bar. Lengths are designed for 96 dpi
// and scaled to the device's resolution.
#pragma once

#include "platform/types.h"

namespace quorix::shell {

// The menu bar's rectangle in screen coordinates.
RECT MenuBarRect();
// The input panel's button in client coordinates of a menu bar `bar` wide and
// `height` tall.
RECT InputPanelButtonRect(int barWidth, int height);
// The done button's rectangle in screen coordinates.
RECT DoneButtonRect();
// The input panel's rectangle in screen coordinates, whether it is up or not.
RECT InputPanelRect();
// The part of the work area that the menu bar (and the panel while `panelUp`)
// leave free.
RECT VisibleDesktop(bool panelUp);

}  // namespace quorix::shell
