// Loads that a stop cannot leave half done. Before a checked description
// writes anything, it is kept in a journal in the device folder
// (load-journal.json, replaced whole); its records are committed together
// with a mark of the journal's id in a database of the tool's own ("\Device
// Tool Load"); then come the registry values, folders, notes (each replaced
// whole) and buttons, which write the same again when repeated, the registry's
// values and the buttons' in one registry commit after the last of them; then
// the journal goes, and last the mark.
//
// A load that finds a journal finishes that load first: its records only when
// the mark is not in the store, everything else again. When the journal was
// of the very description now given (the same text, beside the same files),
// that is all; otherwise the new description is loaded after it. So a load
// stopped anywhere (a kill, a crash, a full disk) is completed by running it
// again, and never adds its records twice. Two loads of one device take turns
// through a lock on run/load.lock.
#pragma once

#include <filesystem>
#include <ostream>

#include "device_json.h"

namespace quorix::device_tool {

// The journal of an unfinished load, in the device folder.
std::filesystem::path LoadJournalFile();

// Loads description (files it names are found in baseDir), telling out when
// it first finishes a load that was stopped.
LoadSummary LoadWithJournal(const Json& description, const std::filesystem::path& baseDir, std::ostream& out);

}  // namespace quorix::device_tool
