// quorix-device's commands that keep the device in line with the person's own
// folders:
//   sources add PATH... [--as NAME]   remember folders (read recursively) or files
//   sources list                      the sources, one path a line
//   sources remove NAME               forget a source and remove what it brought
//   sync [--watch] [NAME...]          bring the device in line with its sources
#pragma once

#include <ostream>

#include "commands.h"

namespace quorix::device_tool {

void SourcesAddCommand(const Arguments& args, std::ostream& out);
void SourcesListCommand(const Arguments& args, std::ostream& out);
void SourcesRemoveCommand(const Arguments& args, std::ostream& out);
void SyncCommand(const Arguments& args, std::ostream& out);

}  // namespace quorix::device_tool
