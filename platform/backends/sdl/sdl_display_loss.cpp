// Losing the X server under a running program (see sdl_display_loss.h). SDL
// loads the X library itself at run time; the handlers are set in that same
// library, reached the same way, so a machine without X11 still runs.
#include "sdl/sdl_display_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace quorix::display {
namespace {

using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);
using UnlockDisplay = void (*)(Display*);

// One watched connection per process: the backend opens one window. The other
// values are set before g_watched, and read after it, on whichever thread finds
// the connection broken.
std::atomic<Display*> g_watched{nullptr};
IoErrorHandler g_previous = nullptr;
UnlockDisplay g_unlock = nullptr;
DisplayLostCallback g_lost = nullptr;
void* g_context = nullptr;
std::atomic<bool> g_reported{false};

// Xlib's default handler prints and exits; for the watched connection the exit
// handler below reports instead. Other connections keep the previous handler.
int OnIoError(Display* display) {
  if (display == g_watched.load()) return 0;
  return g_previous ? g_previous(display) : 0;
}

void OnIoErrorExit(Display* display, void*) {
  if (display != g_watched.load()) return;
  // Xlib holds the connection's user lock for the exit that no longer comes;
  // left held, the process's own end (the GL library's clean-up closes its
  // displays) would wait for it for ever.
  g_unlock(display);
  if (g_reported.exchange(true)) return;
  const char* name = DisplayString(display);
  g_lost(name ? name : "", g_context);
}

}  // namespace

bool WatchForDisplayLoss(SDL_Window* window, DisplayLostCallback lost, void* context) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  // The library SDL already loaded; never a second copy.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return false;
  auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
  auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(dlsym(library, "XSetIOErrorExitHandler"));
  auto unlock = reinterpret_cast<UnlockDisplay>(dlsym(library, "XUnlockDisplay"));
  if (!setHandler || !setExitHandler || !unlock) {
    dlclose(library);
    return false;
  }
  g_unlock = unlock;
  g_lost = lost;
  g_context = context;
  IoErrorHandler previous = setHandler(&OnIoError);
  if (previous != &OnIoError) g_previous = previous;
  g_watched.store(info.info.x11.display);
  setExitHandler(info.info.x11.display, &OnIoErrorExit, nullptr);
  // SDL keeps its own reference for as long as it uses the library.
  dlclose(library);
  return true;
}

}  // namespace quorix::display
