// MatchInkText: whether the text of a note, or of a record's notes blob, contains
// the search text. The platform's ink converter turns the bytes into text; the
// text is searched with the same case rule as TextContains. Keeps no state, so
// every worker thread may call it.
#pragma once

#include "platform/types.h"
#include "platform/wide_string.h"

// searchText is expected case-folded by the caller unless match case is on.
bool MatchInkText(const BYTE* data, DWORD byteCount, WideStringView searchText);
