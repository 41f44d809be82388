// The device's hardware buttons: which program each application button starts
// (the shell's key association) and, for a device run without a keyboard,
// whether a button is held. Both live in the device registry, where
// quorix-device records them ("button set", "button state"):
//
//   HKEY_LOCAL_MACHINE\Hardware\Buttons\<key code as two hex digits, e.g. C1>
//     "Program"  REG_SZ     device path of the program the button starts
//     "Down"     REG_DWORD  1 while the button is held, else 0 or missing
//
// A held button reaches the program as the interactive display's function keys
// do (F1-F6 are VK_APP1-VK_APP6): as key input, so GetAsyncKeyState answers it.
//
// Example: the launcher of a hardware button.
//   BYTE key = static_cast<BYTE>(SHGetAppKeyAssoc(u"QuorixViewTasks.exe"));
//   if (key == 0) return 0;                       // not started by a button
//   ... later: if (GetAsyncKeyState(key) & 0x8000) ...   // still held
#pragma once

#include "platform/types.h"
#include "platform/wide_string.h"

// The virtual-key code of the hardware button assigned to a program, named by
// its file name ("QuorixViewTasks.exe", compared ignoring case) or its full
// device path; 0 when no button starts it. Once a button is answered, its
// recorded held state is followed for the rest of the process: it is delivered
// as key input now, and every later change to "Down" within a few tens of
// milliseconds.
BYTE SHGetAppKeyAssoc(LPCWSTR program);

namespace quorix {

// The registry key that holds one button's record ("Hardware\Buttons\C1").
WideString HardwareButtonKeyPath(BYTE virtualKey);
// Whether the registry records the button as held.
bool IsHardwareButtonRecordedDown(BYTE virtualKey);

}  // namespace quorix
