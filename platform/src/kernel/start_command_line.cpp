// The command line a program of the layer was started with (see process_start.h).
#include <cstdlib>
#include <string>

#include "kernel/process_start.h"
#include "platform/kernel.h"

namespace quorix {

WideString TakeStartCommandLine(int argc, char** argv) {
  if (const char* given = std::getenv(kernel::kCommandLineVariable)) {
    WideString commandLine = Utf8ToWide(given);
    ::unsetenv(kernel::kCommandLineVariable);
    return commandLine;
  }
  // Started by a person from a shell: the arguments, joined by single spaces.
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return Utf8ToWide(joined);
}

}  // namespace quorix
