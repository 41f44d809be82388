// The two blob fields of an appointment described in JSON: "recurrence" (the
// repeating pattern with its deleted and changed occurrences) and "timeZone" (the
// appointment's own zone), written in the published formats with the blob writers.
//
//   "recurrence": {"type": "weekly", "period": 1, "days": ["monday"],
//                  "firstDate": "2024-05-06", "count": 10,      (or "lastDate", or neither)
//                  "startTime": "10:00", "endTime": "11:00",
//                  "deleted": ["2024-05-20"],
//                  "exceptions": [{"date": "2024-05-13", "start": "2024-05-14T11:00",
//                                  "end": "2024-05-14T12:00", "subject": "Moved",
//                                  "location": "Room 2", "notes": "Bring the plan",
//                                  "allDay": false, "reminder": 15, "reminderSet": true,
//                                  "busyStatus": 2, "meetingType": 0}]}
//   "timeZone":   {"bias": -60, "standardBias": 0, "daylightBias": -60,
//                  "standardDate": {"month": 10, "week": 5, "dayOfWeek": 0, "hour": 3},
//                  "daylightDate": {"month": 3, "week": 5, "dayOfWeek": 0, "hour": 2}}
//             or {"posix": "CET-1CEST,M3.5.0,M10.5.0/3"}
//
// Dates and times in a recurrence are the appointment's own local time (no "Z").
// Either field may instead be raw bytes: a hex text, or {"hex"} / {"file"}.
// Every mistake is a ToolError naming the key; nothing is half written.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/types.h"
#include "property_json.h"

namespace quorix::device_tool {

std::vector<BYTE> RecurrenceBlobFromJson(const Json& recurrence, const std::filesystem::path& baseDir);
std::vector<BYTE> TimeZoneBlobFromJson(const Json& zone, const std::filesystem::path& baseDir);

// True when the recurrence field describes a series (rather than giving raw bytes).
bool IsDescribedRecurrence(const Json& recurrence);

}  // namespace quorix::device_tool
