// quorix-device import PATH...: iCalendar and vCard files, and folders of them
// (read recursively, as sync tools keep one file per item), into the device.
// Prints a progress line on a terminal and a report of what was imported,
// skipped and changed; fails (ToolError) when nothing could be imported.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorix::device_tool {

void ImportFiles(const std::vector<std::string>& paths, std::ostream& out);

}  // namespace quorix::device_tool
