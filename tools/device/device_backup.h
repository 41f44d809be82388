// quorix-device backup DIR: a copy of the device that works as a device,
// taken safely while programs use it. The stores are copied with SQLite's
// online backup, which reads one consistent state of each (what was
// committed when it began, whatever other programs write meanwhile); then the
// files of fs/ are copied, each as it is at that moment (notes are replaced
// whole, so a copy never holds half a note). The sync state and an unfinished
// load's journal go along; run/ (the state of running programs) does not.
//
// The copy is made in a hidden folder beside DIR, flushed to the disk, and
// renamed to DIR at the end: DIR is a whole device or is not there.
#pragma once

#include <filesystem>
#include <ostream>

namespace quorix::device_tool {

void BackupDevice(const std::filesystem::path& target, std::ostream& out);

}  // namespace quorix::device_tool
