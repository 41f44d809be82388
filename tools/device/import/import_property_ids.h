// Property ids of the device tool's own, which the find tool never reads: the
// identity an imported item keeps across imports, the file it came from, a
// contact's birthday and a task's priority and completion. A header of
// constants alone, so that the item viewer and quorix-search can name them too.
#pragma once

#include "platform/object_store.h"

namespace quorix::device_tool {

namespace ImportPropertyId {
inline constexpr CEPROPID Uid = 0x7F01001F;       // text: the file's UID (or a key made from the item)
inline constexpr CEPROPID Birthday = 0x7F020040;  // filetime: midnight UTC of the day
// A task's iCalendar priority (0 none, 1 highest to 9 lowest), whether it is
// done, and when it was done (device wall clock).
inline constexpr CEPROPID Priority = 0x7F030002;
inline constexpr CEPROPID Completed = 0x7F040002;
inline constexpr CEPROPID CompletedAt = 0x7F050040;
// text: the host path of the file the item was last imported from.
inline constexpr CEPROPID SourceFile = 0x7F06001F;
}  // namespace ImportPropertyId

}  // namespace quorix::device_tool
