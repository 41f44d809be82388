// What reading an iCalendar or vCard file gives: the items to store, each with
// the properties of its record, and what could not be taken, with the reason.
// Parsing knows nothing of the object store; the import writer stores the items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import_property_ids.h"
#include "pim_json.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

namespace quorix::device_tool {

// One property value; which member holds it follows from the type in the id's
// low 16 bits (text, blob, file time, or an integer for the rest).
struct ImportedProperty {
  CEPROPID id = 0;
  WideString text;
  std::vector<BYTE> bytes;
  std::uint64_t number = 0;  // an integer (two's complement) or a FILETIME
};

struct ImportedItem {
  PimKind kind = PimKind::Contacts;
  // The key that finds the item again on a later import. Occurrences expanded
  // from one series share its key before the '#'.
  std::string uid;
  std::string title;  // subject or name, for reports
  std::vector<std::string> categories;
  std::vector<ImportedProperty> properties;  // in the order they are written

  void Text(CEPROPID id, WideString text) { properties.push_back({id, std::move(text), {}, 0}); }
  void Blob(CEPROPID id, std::vector<BYTE> bytes) { properties.push_back({id, {}, std::move(bytes), 0}); }
  void Integer(CEPROPID id, std::int64_t value) { properties.push_back({id, {}, {}, static_cast<std::uint64_t>(value)}); }
  void Time(CEPROPID id, std::uint64_t fileTime) { properties.push_back({id, {}, {}, fileTime}); }
};

// An item not imported, or something about one that the report should tell.
struct ImportMessage {
  std::string item;  // what the file calls it ("VEVENT 'Dentist'", "vCard 3")
  std::string text;
};

struct ParsedFile {
  std::vector<ImportedItem> items;
  std::vector<ImportMessage> skipped;  // items left out, with the reason
  std::vector<ImportMessage> notices;  // items taken in another form (a series expanded)
  // Set when the file as a whole could not be read (not iCalendar or vCard,
  // not text); nothing of it is imported then.
  std::string fileError;
  // The base keys of the calendar objects the file holds: a re-import replaces
  // every earlier item of these keys (an expanded series that lost occurrences).
  std::vector<std::string> calendarKeys;
};

}  // namespace quorix::device_tool
