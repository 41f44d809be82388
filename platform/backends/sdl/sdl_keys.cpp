// Host keys to the handheld's virtual keys: letters, digits, editing and arrow
// keys as themselves; F1-F6 are the hardware buttons (VK_APP1-VK_APP6) and F7
// the action key.
#include "sdl/sdl_keys.h"

#include "platform/windows.h"

namespace quorix::display {

MappedKey MapSdlKey(SDL_Keycode key, Uint16 modifiers) {
  bool command = (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
  if (key >= SDLK_a && key <= SDLK_z) return {static_cast<UINT>('A' + (key - SDLK_a)), !command};
  if (key >= SDLK_0 && key <= SDLK_9) return {static_cast<UINT>('0' + (key - SDLK_0)), !command};
  if (key >= SDLK_F1 && key <= SDLK_F6) return {static_cast<UINT>(VK_APP1 + (key - SDLK_F1)), false};
  switch (key) {
    case SDLK_F7: return {VK_ACTION, false};
    case SDLK_SPACE: return {VK_SPACE, !command};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {VK_RETURN, false};
    case SDLK_ESCAPE: return {VK_ESCAPE, false};
    case SDLK_BACKSPACE: return {VK_BACK, false};
    case SDLK_TAB: return {VK_TAB, false};
    case SDLK_DELETE: return {VK_DELETE, false};
    case SDLK_LEFT: return {VK_LEFT, false};
    case SDLK_RIGHT: return {VK_RIGHT, false};
    case SDLK_UP: return {VK_UP, false};
    case SDLK_DOWN: return {VK_DOWN, false};
    case SDLK_HOME: return {VK_HOME, false};
    case SDLK_END: return {VK_END, false};
    case SDLK_PAGEUP: return {VK_PRIOR, false};
    case SDLK_PAGEDOWN: return {VK_NEXT, false};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return {VK_SHIFT, false};
    case SDLK_LCTRL:
    case SDLK_RCTRL: return {VK_CONTROL, false};
    case SDLK_LALT:
    case SDLK_RALT: return {VK_MENU, false};
    default: return {0, false};
  }
}

}  // namespace quorix::display
