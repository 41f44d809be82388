// What the workers of one find could not read of the device's store, added up
// from their WM_FIND_UNREAD messages, and how a person is told of it: the
// find tool shows each line in a message row after the hits, quorix-search
// writes it to standard error.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct UnreadReport {
  DWORD records = 0;    // records stepped over because they could not be read
  DWORD openError = 0;  // the first error that kept a database from opening

  // Adds one WM_FIND_UNREAD.
  void Add(WPARAM wParam, LPARAM lParam);
  bool Any() const { return records != 0 || openError != 0; }
  // One line per problem, naming the store's file and the cause.
  std::vector<std::string> Lines() const;
};
