// Reading the main program's location from the suite key and starting it.
#include "suite_program.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/wide_string.h"

namespace quorix::launchers {

bool ReadAppLocation(WCHAR (&path)[kAppLocationUnits]) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = kAppLocationBytes;
  const LONG read = RegQueryValueExW(key, u"AppLocation", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return false;
  // A value stored without its zero that fills the space exactly still has
  // no room for one.
  const DWORD units = size / sizeof(WCHAR);
  if (units == kAppLocationUnits && path[kAppLocationUnits - 1] != 0) return false;
  path[units < kAppLocationUnits ? units : kAppLocationUnits - 1] = 0;
  return true;
}

void StartSuiteProgram(LPCWSTR path, LPCWSTR commandLine) {
  // The platform may write into the command line it is given.
  WideString line(WideView(commandLine));
  PROCESS_INFORMATION process{};
  if (CreateProcessW(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace quorix::launchers
