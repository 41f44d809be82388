// The commands of quorix-device, one function each. Arguments are what follows
// the command's words on the command line; output goes to out. Failures throw
// ToolError; a wrong number or form of arguments throws UsageError.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorix::device_tool {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Arguments = std::vector<std::string>;

// Runs the command named by the first words of args.
void RunCommand(const Arguments& args, std::ostream& out);

// The text of --help.
std::string HelpText();

}  // namespace quorix::device_tool
