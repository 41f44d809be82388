// QuorixFind's program entry.
#include "find/settings/find_options.h"
#include "find/shell/find_app.h"
#include "platform/kernel.h"

// The find options are loaded during static initialisation, before the entry runs.
[[maybe_unused]] static const bool findOptionsLoaded = LoadGlobalFindOptions();

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  return RunFindApp(instance, commandLine, showCommand);
}
