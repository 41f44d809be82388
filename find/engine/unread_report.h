// What the workers of one find could not read of the device, added up from
// their WM_FIND_UNREAD messages, and how a person is told of it: the find tool
// shows each line in a message row after the hits, quorix-search writes it to
// standard error.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct UnreadReport {
  DWORD records = 0;    // records stepped over because they could not be read
  DWORD openError = 0;  // the first error that kept a database from opening

  // Adds one WM_FIND_UNREAD.
  void Add(WPARAM wParam, LPARAM lParam);

  struct Notice {
    std::vector<std::string> lines;  // one per problem, naming the file and the cause
    bool storeUnreadable = false;    // a store could not be opened: "nothing found" would be wrong
  };
  // What to tell after the find; a store of the device that cannot be opened
  // (the registry too) is told whether or not a worker met it.
  Notice Tell() const;
};
