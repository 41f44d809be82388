// The texts of the suite's resource library (quorixres), for the parts of the
// find tool below its windows: the engine's note rows and the saved-filter
// names. The library is the one the program has loaded by that name.
#pragma once

#include "platform/types.h"
#include "platform/wide_string.h"

// The string with that id; empty when the library is not loaded or has no
// such string.
WideStringView SuiteResourceText(UINT id);
