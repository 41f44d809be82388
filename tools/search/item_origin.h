// Where an imported item came from, read from its record: the key the device
// tool stored it under (the file's UID; "UID#occurrence" for an occurrence
// expanded from a series; a key made from the item when the file had no UID)
// and the host file it was last imported from. Both empty for other items.
#pragma once

#include <string>

#include "find/records/find_result.h"

namespace quorix::search_tool {

struct ItemOrigin {
  std::string uid;
  std::string sourceFile;
};

ItemOrigin ReadItemOrigin(const FindResult& result);

}  // namespace quorix::search_tool
