// Delivers a hardware button's held state, as recorded in the device registry,
// to the display's key input, so that a device run without a keyboard presses
// and releases the button as the interactive display's function keys do.
#pragma once

#include "platform/types.h"

namespace quorix::hardware_keys {

// Delivers the button's recorded state now when it is held, and every later
// change until the process ends. Following one button twice is one follow.
void FollowRecordedButtonState(BYTE virtualKey);

}  // namespace quorix::hardware_keys
