// The factories of the display backends. Each returns null when its backend
// cannot run here (no display server, no SDL video); the core picks in order.
#pragma once

#include <memory>

#include "platform/display.h"

namespace quorix::display {

std::unique_ptr<DisplayBackend> MakeSdlBackend();
std::unique_ptr<DisplayBackend> MakeHeadlessBackend();

}  // namespace quorix::display
