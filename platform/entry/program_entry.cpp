// The program entry of the layer's programs: main() hands WinMain the program's
// instance, its command line and the show command, as the handheld does, and
// returns WinMain's result as the process's exit code.
#include <vector>

#include "platform/kernel.h"

int main(int argc, char** argv) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WideString commandLine = quorix::TakeStartCommandLine(argc, argv);
  // WinMain may write into its command line, as programs on the handheld do.
  std::vector<WCHAR> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  return WinMain(instance, nullptr, buffer.data(), SW_SHOW);
}
