// Results list rows (see results_list.h).
#include "find/ui/results_list.h"

#include <algorithm>
#include <vector>

#include "find/shell/resource_strings.h"
#include "platform/controls.h"

// Keeps each row's FindResult as a raw pointer in the item's lParam. InsertResultRow moves
// ownership into the list, RowResult lends the pointer out, and ClearResults deletes the object.
// Results must be cleared before the rows are deleted, since the rows hold the pointers needed to
// free them.
FindResult* RowResult(HWND list, int index) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!ListView_GetItem(list, &item)) return nullptr;
  return reinterpret_cast<FindResult*>(item.lParam);
}

void ClearResults(HWND list) {
  const int count = ListView_GetItemCount(list);
  for (int index = 0; index < count; ++index) {
    // A note result deletes its NoteFileInfo with itself.
    delete RowResult(list, index);
    // With lParam zeroed, RowResult returns null, so a repaint or a second clear cannot reach the
    // freed object.
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = 0;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void ClearAndDeleteRows(HWND list) {
  // The rows go first and their results after: one pass over a list of a
  // couple of hundred thousand rows instead of emptying each row before
  // deleting them all, and no row holds a freed result meanwhile.
  const int count = ListView_GetItemCount(list);
  std::vector<std::unique_ptr<FindResult>> results;
  results.reserve(static_cast<std::size_t>(std::max(0, count)));
  for (int index = 0; index < count; ++index) results.emplace_back(RowResult(list, index));
  ListView_DeleteAllItems(list);
}

bool InsertResultRow(HWND list, int index, std::unique_ptr<FindResult> result) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = reinterpret_cast<LPARAM>(result.get());
  if (ListView_InsertItem(list, &item) < 0) return false;
  // Ownership is given up only after a successful insert; until then the unique_ptr still frees
  // the result.
  result.release();
  return true;
}

void InsertMessageRow(HWND list, int index, UINT textId) { InsertMessageRow(list, index, WideString(LoadResourceString(textId))); }

void InsertMessageRow(HWND list, int index, WideString text) {
  auto row = std::make_unique<FindResult>();
  row->kind = ItemKind::MessageRow;
  row->description = std::move(text);
  InsertResultRow(list, index, std::move(row));
}

void SelectResultRow(HWND list, int index) {
  ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
