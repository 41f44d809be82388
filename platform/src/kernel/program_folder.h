// Where the running program lives on the host, and how the suite's programs and
// libraries beside it appear on the device: installed in "\Program Files\Quorix".
#pragma once

#include <filesystem>
#include <optional>

#include "platform/wide_string.h"

namespace quorix::kernel {

// The device folder the suite's programs count as installed in.
inline constexpr WideStringView kInstallFolder = u"\\Program Files\\Quorix";

// The running executable (/proc/self/exe) and its folder.
const std::filesystem::path& ProgramPath();
std::filesystem::path ProgramFolder();

// The entry of folder whose name equals name case-insensitively, as the handheld
// compares names (an exact spelling wins); nothing when there is none or name
// is not a plain file name (empty, ".", "..", or holding a "/").
std::optional<std::filesystem::path> FindInFolderIgnoringCase(const std::filesystem::path& folder, WideStringView name);

// True when a device path names a folder equal to kInstallFolder (either
// separator, any case, redundant separators allowed).
bool IsInstallFolder(WideStringView devicePath);

// True when text ends with suffix, compared case-insensitively.
bool EndsWithIgnoringCase(WideStringView text, WideStringView suffix);

}  // namespace quorix::kernel
