// CategoryTable: the names of the PIM categories, by number, read from the
// categories database, and the joined names of an item's category bit set.
// Each record-database worker owns one, opens it when its thread starts, reloads
// it at every full scan and closes it when the thread ends.
#pragma once

#include <map>

#include "find/records/record_store.h"
#include "platform/wide_string.h"

class CategoryTable {
 public:
  // Longest joined text, in units (the platform buffer held 1024 with its zero).
  static constexpr std::size_t MaxJoinedLength = 1023;

  // Opens the categories database (sorted by name, auto-advance). 1 on success;
  // 0 when it cannot be opened, and the table stays without a database.
  BOOL Open();
  // Reads every category record into the map. Returns 0 and keeps the names as
  // they were when there is no database or it is empty; returns 0 with the names
  // read so far when a record cannot be read.
  BOOL Reload();
  // Empties the map and closes the database.
  void Close();

  // The name of a category number; empty when the number has none.
  WideString Name(int number) const;
  // The names of the set bits of an item's category blob, joined with ",", in
  // bit order, at most MaxJoinedLength units. 1 when at least one bit was set.
  BOOL JoinNames(const BYTE* bytes, DWORD length, WideString& text) const;

  std::size_t Size() const { return names_.size(); }

 private:
  DatabaseHandle database_;
  CEOID databaseId_ = 0;
  std::map<int, WideString> names_;
};
