// Losing the X server under a running program. Xlib's own answer to a broken
// connection is to print a line and call exit() on whichever thread noticed it,
// which tears the process down under its running threads. Instead the backend is
// told, once, and the program ends the way it would on a close request.
#pragma once

#include <SDL.h>

namespace quorix::display {

// Called once, on the thread whose X call found the connection broken, with the
// display's name (":1"). Xlib does not exit the process when it returns; every
// later call on the connection does nothing.
using DisplayLostCallback = void (*)(const char* displayName, void* context);

// Watches the X connection of the window. False when the window is not on X11
// or the X library cannot be told (then a lost connection ends the process as
// before).
bool WatchForDisplayLoss(SDL_Window* window, DisplayLostCallback lost, void* context);

}  // namespace quorix::display
