// Module handles as the rest of the layer sees them. A module handle (HMODULE,
// HINSTANCE) of the layer is the host's dlopen handle of that module; the
// program's own instance is the handle of the main program (dlopen(nullptr)).
// Areas that read data out of a module (resources, bitmaps) look symbols up
// through NativeModuleHandle, which also validates the handle.
//
// Example (resources area):
//   void* native = quorix::kernel::NativeModuleHandle(instance);
//   if (!native) { SetLastError(ERROR_INVALID_HANDLE); return 0; }
//   auto* table = static_cast<const Table*>(dlsym(native, "quorix_string_table"));
#pragma once

#include "platform/types.h"

namespace quorix::kernel {

// The dlopen handle behind a module handle the layer handed out (LoadLibraryW,
// GetModuleHandleW, the program's instance), or null for anything else.
void* NativeModuleHandle(HMODULE module);

// The program's own module (what the entry hands WinMain as its instance).
HMODULE ProgramModule();

}  // namespace quorix::kernel
