// quorix-device import PATH...: iCalendar and vCard files, and folders of them
// (read recursively, as sync tools keep one file per item), into the device.
// Prints a progress line on a terminal and a report of what was imported,
// skipped and changed; fails (ToolError) when nothing could be imported.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "import_items.h"

namespace quorix::device_tool {

void ImportFiles(const std::vector<std::string>& paths, std::ostream& out);

// A file's ending in lower case (".ics" for "Team.ICS"), as files are told apart by it.
std::string LowerCaseExtension(const std::filesystem::path& file);

// Whether a file's ending is one a folder is searched for (.ics, .vcf, ...).
bool IsImportFile(const std::filesystem::path& file);

// Records on each item the file it comes from (as an absolute path), so that
// a search can hand a hit to the program that owns the file.
void MarkSourceFile(ParsedFile& parsed, const std::string& path);

}  // namespace quorix::device_tool
