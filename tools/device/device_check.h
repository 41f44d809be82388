// quorix-device check: looks at a device for damage and says what it found.
// Each store (registry.db, objectstore.db) is looked at as a file (missing,
// empty, cut short, not SQLite, unreadable) and then through SQLite's own
// integrity check, which reads every page, table and index. Every note file
// (*.pwi under fs/) is read: one that cannot be read, is empty, or is UTF-16
// text that ends part way through a character is damaged. A temporary file
// left by a note write that was stopped part way is reported too (the note it
// was for is whole; the file can be deleted), and so is the journal of a load
// that was stopped part way (the next load finishes it).
#pragma once

#include <ostream>

namespace quorix::device_tool {

// Writes one line per store and one for the notes, with a line for each
// finding below them, and returns the number of findings (0: the device is
// whole).
int CheckDevice(std::ostream& out);

}  // namespace quorix::device_tool
