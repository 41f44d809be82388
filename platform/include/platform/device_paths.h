// Device paths ("\My Documents\a.pwi") and where they live on the host: under the
// device folder's fs/. Matching follows the handheld: each component is compared
// case-insensitively with what exists, so "\my documents" finds "My Documents".
// A path never leaves fs/: a ".." component, or a symbolic link that resolves
// outside it, is refused.
//
// Example:
//   auto host = quorix::HostPathForDevicePath(u"\\My Documents\\Notes\\a.pwi");
//   if (!host) return GetLastError();  // ERROR_ACCESS_DENIED, ERROR_FILENAME_EXCED_RANGE, ...
#pragma once

#include <filesystem>
#include <optional>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix {

// Maps a device path to a host path under fs/. Both "\" and "/" separate
// components; empty and "." components are skipped, so "" and "\" name the root.
// Existing components are matched case-insensitively (an exact spelling wins);
// the first component that does not exist, and everything after it, keep the
// spelling given, ready for creation.
// Fails (nullopt, with the last error set) for a path of more than 259 units
// (ERROR_FILENAME_EXCED_RANGE), a ".." component or a link leading out of fs/
// (ERROR_ACCESS_DENIED), and a component holding a character the handheld does
// not allow in names: control characters, < > : " | * ? (ERROR_INVALID_NAME).
std::optional<std::filesystem::path> HostPathForDevicePath(WideStringView devicePath);

// Opens the file a device path names, when every component is spelt as on the
// host, with flags for open(2): resolved by the host beneath fs/, so that no
// component, link or not, can lead out of it. -1 (errno set) when it cannot:
// an invalid device path, another spelling, a link the host will not follow
// so (an absolute one), or a missing file; the caller then takes the way
// through HostPathForDevicePath, which gives each its answer. An open file
// costs one call instead of a look at every component.
int OpenSpeltBeneathRoot(WideStringView devicePath, int flags);

// The reverse: "\..." for a host path at or under fs/ (the root gives "\"), or
// nullopt for a path elsewhere.
std::optional<WideString> DevicePathForHostPath(const std::filesystem::path& hostPath);

// True when units is a valid name for one component (see above).
bool IsValidDeviceName(WideStringView name);

// Compares two names the way the handheld compares file names: unit by unit
// through the platform's case mapping.
bool DeviceNamesEqual(WideStringView a, WideStringView b);

}  // namespace quorix
