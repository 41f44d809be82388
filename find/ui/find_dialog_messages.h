// Messages the find dialog accepts from the rest of the program besides the
// engine's (find/engine/engine_messages.h).
#pragma once

#include "platform/types.h"

// wParam: the index of the scope entry to select (0 all items, 1 notes,
// 2 appointments, 3 contacts, 4 tasks); lParam 0.
constexpr UINT WM_FIND_SELECT_SCOPE = 2202;
