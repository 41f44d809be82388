// Host keys to the handheld's virtual keys: letters, digits, editing and arrow
// keys as themselves; F1-F6 are the hardware buttons (VK_APP1-VK_APP6) and F7
// the action key.
#include "sdl/sdl_keys.h"

#include "platform/windows.h"

namespace quorix::display {

// Maps one key press to a virtual key and an expected text character, using nothing but its
// arguments. Letters, digits and F1 to F6 are computed from their distance to the first key of the
// range; a switch takes the rest, and an unlisted key gives {0, 0}. Holding Ctrl, Alt or GUI
// clears the echo but leaves the virtual key unchanged.
MappedKey MapSdlKey(SDL_Keycode key, Uint16 modifiers) {
  bool command = (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
  bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (key >= SDLK_a && key <= SDLK_z) {
    auto letter = static_cast<WCHAR>((shift ? u'A' : u'a') + (key - SDLK_a));
    // The virtual key is the capital letter with or without Shift; Shift changes just the echo.
    return {static_cast<UINT>('A' + (key - SDLK_a)), command ? WCHAR{0} : letter};
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    // Indexed by the digit, so the order matters: Shift+2 reads index 2, '@', while the virtual
    // key stays '2'.
    constexpr char16_t kShifted[] = u")!@#$%^&*(";
    WCHAR digit = shift ? kShifted[key - SDLK_0] : static_cast<WCHAR>(u'0' + (key - SDLK_0));
    return {static_cast<UINT>('0' + (key - SDLK_0)), command ? WCHAR{0} : digit};
  }
  // Relies on both ranges being consecutive: F3 gives VK_APP1 + 2.
  if (key >= SDLK_F1 && key <= SDLK_F6) return {static_cast<UINT>(VK_APP1 + (key - SDLK_F1)), 0};
  switch (key) {
    case SDLK_F7: return {VK_ACTION, 0};
    case SDLK_SPACE: return {VK_SPACE, command ? WCHAR{0} : u' '};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {VK_RETURN, 0};
    case SDLK_ESCAPE: return {VK_ESCAPE, 0};
    case SDLK_BACKSPACE: return {VK_BACK, 0};
    case SDLK_TAB: return {VK_TAB, 0};
    case SDLK_DELETE: return {VK_DELETE, 0};
    case SDLK_LEFT: return {VK_LEFT, 0};
    case SDLK_RIGHT: return {VK_RIGHT, 0};
    case SDLK_UP: return {VK_UP, 0};
    case SDLK_DOWN: return {VK_DOWN, 0};
    case SDLK_HOME: return {VK_HOME, 0};
    case SDLK_END: return {VK_END, 0};
    case SDLK_PAGEUP: return {VK_PRIOR, 0};
    case SDLK_PAGEDOWN: return {VK_NEXT, 0};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return {VK_SHIFT, 0};
    case SDLK_LCTRL:
    case SDLK_RCTRL: return {VK_CONTROL, 0};
    case SDLK_LALT:
    case SDLK_RALT: return {VK_MENU, 0};
    default: return {0, 0};
  }
}

}  // namespace quorix::display
