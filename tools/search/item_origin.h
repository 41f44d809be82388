// Where an imported item came from, read from its record: the key the device
// tool stored it under (the file's UID; "UID#occurrence" for an occurrence
// expanded from a series; a key made from the item when the file had no UID)
// and the host file it was last imported from. Both empty for other items.
#pragma once

#include <array>
#include <string>

#include "find/records/find_result.h"
#include "find/records/record_store.h"

namespace quorix::search_tool {

struct ItemOrigin {
  std::string uid;
  std::string sourceFile;
};

// Reads the origins of a find's items. A find has many rows over three
// databases, so each database is opened once, by the first of its items, and
// kept open for the rest.
class ItemOriginReader {
 public:
  ItemOrigin Read(const FindResult& result);

 private:
  std::array<DatabaseHandle, 3> databases_;  // by DatabaseKind, Appointments first
};

}  // namespace quorix::search_tool
