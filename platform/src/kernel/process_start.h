// How a started program receives its command line: verbatim, in an environment
// variable that the program's entry reads and removes (so that programs it
// starts in turn do not inherit it). A program started from a shell has no such
// variable and takes its arguments instead.
#pragma once

namespace quorix::kernel {

inline constexpr char kCommandLineVariable[] = "QUORIX_COMMAND_LINE";

}  // namespace quorix::kernel
