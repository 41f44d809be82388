// Data for the benchmarks: fills the device in use with a large contacts
// database and a large tasks database, each record made from a few short word
// lists so that a search text hits a known share of the records. Everything is
// written in one object store batch, so a full database takes seconds.
#pragma once

#include <string_view>

#include "platform/wide_string.h"

namespace bench {

// The largest database the store holds.
inline constexpr int kFullDatabase = 65535;

// Every contact and task carries one of this many first names, in turn; no
// other text of a record contains one of them.
inline constexpr int kFirstNameCount = 8;

// Creates "Contacts Database" and "Tasks Database" in the current device with
// `count` records each. False (with a message on stderr) when the store refused.
bool WritePimDatabases(int count);

}  // namespace bench
