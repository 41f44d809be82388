// The person's folders the device keeps up with: each source has a name (the
// folder its notes go to under \My Documents) and one or more host paths, each
// a folder read recursively or a single file. Kept in the device's registry
// under HKEY_CURRENT_USER\Software\Halvern\Quorix Sync\Sources, one
// multi-string value per source.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorix::device_tool {

struct SyncSource {
  std::string name;
  std::vector<std::string> paths;  // absolute host paths
};

// Every source, by name.
std::vector<SyncSource> ReadSources();

// Adds a source of these paths (made absolute; each must exist). Without a
// name, each path becomes a source of its own named after its last part.
// Throws ToolError for a path that is missing, a name that is taken or that
// cannot be a device folder name; nothing is added then.
std::vector<SyncSource> AddSources(const std::vector<std::string>& paths, const std::string& name);

// Whether a file or folder found in a source is left out, with everything
// below it: hidden entries (".git", an editor's ".note.md.swp") are not the
// person's items.
bool IsHiddenEntry(const std::filesystem::path& entry);

// Forgets the source; false when there is none of that name.
bool ForgetSource(const std::string& name);

}  // namespace quorix::device_tool
