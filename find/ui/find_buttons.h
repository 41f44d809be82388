// Drawing of the find dialog's owner-drawn buttons: the Find/Stop button
// (picture above a bold caption) and the two drop-down buttons beside the
// selector labels.
#pragma once

#include "platform/controls.h"

void DrawFindDialogButton(const DRAWITEMSTRUCT& item);
