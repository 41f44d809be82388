// Reading an iCalendar file (with libical) into device items: VEVENTs into
// appointments, with repeating events as the device's recurrence pattern with
// its deleted and changed occurrences, and VTODOs into tasks.
//
// A rule the device's pattern cannot hold is expanded into single appointments:
// at most ExpansionLimit occurrences, none later than ExpansionYears after the
// first; the file's notices say so for each such event.
#pragma once

#include <string_view>

#include "import_items.h"

namespace quorix::device_tool {

inline constexpr int ExpansionLimit = 500;
inline constexpr int ExpansionYears = 5;

// The items of one iCalendar text (UTF-8). Times without a zone (floating times,
// all-day dates) are taken in the device's zone, which is read through the
// platform; so are the wall clocks of tasks.
ParsedFile ParseCalendar(std::string_view text);

}  // namespace quorix::device_tool
