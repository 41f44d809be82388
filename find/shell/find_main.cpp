// QuorixFind's program entry.
#include "find/shell/find_app.h"
#include "platform/kernel.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  return RunFindApp(instance, commandLine, showCommand);
}
