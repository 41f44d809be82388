// A find result as quorix-search prints it: the row's texts as the results list
// shows them (kind label, description, detail) and its date in the device's
// short date and time formats; as tab-separated text or as one JSON object.
#pragma once

#include <string>

#include "find/records/find_result.h"
#include "item_origin.h"

namespace quorix::search_tool {

// The result's date in the user's formats: date and time, the date alone for
// all-day appointments and tasks, nothing for a result without a date.
std::string DateText(const FindResult& result);

// label TAB description TAB detail TAB date, appended to out without a line end.
void AppendTextLine(const FindResult& result, std::string& out);

// {"kind", "label", "description", "detail", "date", "dateValue", and "oid" for a
// record (with "uid" and "source" for an imported item, read through origins) or
// "path" for a note}
std::string JsonLine(const FindResult& result, ItemOriginReader& origins);

}  // namespace quorix::search_tool
