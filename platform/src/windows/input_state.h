// The keyboard and stylus state: asynchronous (as the hardware is now) and
// synchronous (as of the input message the thread took last).
#pragma once

#include "platform/types.h"

namespace quorix::windows {

void SetAsyncKeyDown(UINT virtualKey, bool down);
void SetSyncKeyDown(UINT virtualKey, bool down);
bool IsSyncKeyDown(UINT virtualKey);
POINT CurrentStylusPoint();
void SetCurrentStylusPoint(POINT point);

}  // namespace quorix::windows
