// The start log of the main program's stand-in: one line per start, in the
// device folder, so that tests and a person can see every command line the
// suite's main program was given (a second start with a command line is how
// the launchers hand one over).
//
// File: <device folder>/quorix-app.log, UTF-8, each line "start<TAB><command
// line>" ending in a line feed; a line feed or backslash in a command line is
// written as "\n" or "\\" so that one start stays one line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/wide_string.h"

namespace quorix::mainstub {

std::filesystem::path StartLogPath();
// Appends one start; several processes may append at once (one write each).
bool AppendStart(WideStringView commandLine);
// The command lines of the log in order (empty when there is no log).
std::vector<WideString> ReadStarts(const std::filesystem::path& log);

}  // namespace quorix::mainstub
