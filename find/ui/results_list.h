// The rows of the results list as the find dialog fills it: each row carries
// one FindResult as its item data, owned by the list from its insertion until
// ClearResults frees it. Message rows (searching, nothing found) are
// FindResults of kind MessageRow.
#pragma once

#include <memory>

#include "find/records/find_result.h"
#include "platform/types.h"

// Frees the FindResult of every row; the rows themselves stay until deleted.
void ClearResults(HWND list);
// Deletes every row and frees its FindResult, as ClearResults would.
void ClearAndDeleteRows(HWND list);
// Inserts a row at `index` that owns `result`. Returns false (and frees the
// result) when the list refuses the row.
bool InsertResultRow(HWND list, int index, std::unique_ptr<FindResult> result);
// Inserts a message row showing string textId at `index`.
void InsertMessageRow(HWND list, int index, UINT textId);
// Inserts a message row showing text at `index`.
void InsertMessageRow(HWND list, int index, WideString text);
// The FindResult of a row, or null.
FindResult* RowResult(HWND list, int index);
// Makes row `index` selected and focused.
void SelectResultRow(HWND list, int index);
