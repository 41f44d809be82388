// The PIM sections of a device description: items with named fields, turned
// into records of the device's four databases. Fields are written in the order
// they appear in the item; "properties" adds raw properties (property_json.h).
//
//   "categories":   [{"number": 0, "name": "Business"}]
//   "contacts":     [{"fileAs": "Lovelace, Ada", "firstName": "Ada", "lastName": "Lovelace",
//                     "mobilePhone": "+44 20 7946 0000", "email": "ada@example.org",
//                     "categories": [0], "notes": "Met at the engine demo"}]
//   "appointments": [{"subject": "Dentist", "location": "High St", "start": "2024-05-02T08:30:00Z",
//                     "allDay": false, "categories": [1], "notes": "Bring the card"}]
//   "tasks":        [{"subject": "File taxes", "start": "2024-04-01", "due": "2024-04-30",
//                     "categories": [0]}]
//
// Times are UTC. "notes" is text stored as a UTF-16 notes blob (or an object
// {"text", "encoding"}, {"hex"} or {"file"}); "categories" lists category numbers.
// An appointment's "recurrence" and "timeZone" are described as in
// appointment_blobs_json.h; a described recurrence sets "recurring" to 1 unless
// the item gives it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "property_json.h"

namespace quorix::device_tool {

enum class PimKind { Categories, Contacts, Appointments, Tasks };

// The section name in a device description and the database it fills.
const char* SectionName(PimKind kind);
const char16_t* DatabaseName(PimKind kind);

// The properties of one item; throws ToolError naming an unknown field.
void AddPimItem(PimKind kind, const Json& item, const std::filesystem::path& baseDir, PropertyList& properties);

// The field names a kind knows, for help and error texts.
std::string FieldNames(PimKind kind);

}  // namespace quorix::device_tool
