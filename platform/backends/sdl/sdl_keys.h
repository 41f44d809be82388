// How keys of the host keyboard map to the handheld's virtual keys.
#pragma once

#include <SDL.h>

#include "platform/types.h"

namespace quorix::display {

struct MappedKey {
  UINT virtualKey;  // 0: the key has no virtual key of the handheld
  WCHAR echo;       // the character TranslateMessage makes of it (0: none), which
                    // SDL's text input then repeats and the backend drops
};

MappedKey MapSdlKey(SDL_Keycode key, Uint16 modifiers);

}  // namespace quorix::display
