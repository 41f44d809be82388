// What both launchers share: where the suite's main program is (the registry
// value "AppLocation" of the suite key) and starting it with a command line.
#pragma once

#include "platform/types.h"

namespace quorix::launchers {

// The space "AppLocation" is read into: 260 bytes, so at most 129 characters
// and the terminating zero.
constexpr DWORD kAppLocationBytes = 260;
constexpr DWORD kAppLocationUnits = kAppLocationBytes / sizeof(WCHAR);

// Reads "AppLocation" from HKEY_LOCAL_MACHINE "Software\Halvern\Quorix" into
// `path`, zero-terminated. False when the key or the value is missing, the
// value is not a string, or it does not fit.
bool ReadAppLocation(WCHAR (&path)[kAppLocationUnits]);

// Starts the program at `path` as a new process with `commandLine` (no other
// options) and lets go of it; whether it started is not looked at.
void StartSuiteProgram(LPCWSTR path, LPCWSTR commandLine);

}  // namespace quorix::launchers
