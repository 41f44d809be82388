// What the device reports about a host file or folder: its attributes (with
// storage cards marked as the handheld marks them) and its times as FILETIMEs.
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::files {

// The name a root folder has when it stands for a storage card.
inline constexpr char16_t kStorageCardName[] = u"Storage Card";

// Attributes of an entry named name, given its host status; atRoot says
// whether it lies directly in "\".
DWORD AttributesOf(const struct stat& info, WideStringView name, bool atRoot);

FILETIME FileTimeOf(const struct timespec& time);

// Translates errno of a failed host call into the platform's error code.
DWORD ErrorFromErrno(int error);

}  // namespace quorix::files
