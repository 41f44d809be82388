// The find dialog's layout (see find_dialog_layout.h).
#include "find/ui/find_dialog_layout.h"

#include "find/ui/find_dialog.h"
#include "platform/controls.h"

namespace {

// The control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id) {
  RECT rect{};
  HWND control = GetDlgItem(dialog, id);
  GetWindowRect(control, &rect);
  // A null source window means screen coordinates; the rectangle is converted as its two corner
  // points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void SetWidth(HWND dialog, int id, int width) {
  RECT rect = ControlRect(dialog, id);
  MoveWindow(GetDlgItem(dialog, id), rect.left, rect.top, width, rect.bottom - rect.top, TRUE);
}

void SetRightEdge(HWND dialog, int id, int right) {
  RECT rect = ControlRect(dialog, id);
  int width = rect.right - rect.left;
  MoveWindow(GetDlgItem(dialog, id), right - width, rect.top, width, rect.bottom - rect.top, TRUE);
}

}  // namespace

// Places everything relative to x, the left edge of the right-aligned button. With width 240 and a
// 40-wide button, x is 200: the combo boxes end at 199, the drop-down buttons at 198 and the
// labels at 196. Left edges of the stretched controls stay put, so repeated calls give the same
// result.
void LayOutFindDialog(HWND dialog, int width, int height) {
  RECT button = ControlRect(dialog, IDC_FIND_BUTTON);
  const int buttonWidth = button.right - button.left;
  const int x = width - buttonWidth;
  MoveWindow(GetDlgItem(dialog, IDC_FIND_BUTTON), x, 0, buttonWidth, button.bottom - button.top, TRUE);

  for (int id : {IDC_FIND_TEXT, IDC_FIND_SCOPE}) SetWidth(dialog, id, x - 1 - ControlRect(dialog, id).left);
  for (int id : {IDC_FIND_TEXT_DROP, IDC_FIND_SCOPE_DROP}) SetRightEdge(dialog, id, x - 2);
  for (int id : {IDC_FIND_TEXT_LABEL, IDC_FIND_SCOPE_LABEL})
    SetWidth(dialog, id, x - 4 - ControlRect(dialog, id).left);

  HWND list = GetDlgItem(dialog, IDC_FIND_RESULTS);
  RECT listRect = ControlRect(dialog, IDC_FIND_RESULTS);
  MoveWindow(list, listRect.left, listRect.top, width, height - listRect.top, TRUE);

  // Comes after the list is moved, since the rows per page depend on its new height.
  FitResultsColumn(list, width);
}

void FitResultsColumn(HWND list, int width) {
  // Computed on 16-bit values, as the column width travels in a WORD.
  const bool scrolls = ListView_GetItemCount(list) > ListView_GetCountPerPage(list);
  // At width 240 with a 17-wide scroll bar this gives 220 when the rows overflow the page and 238
  // when they fit.
  const WORD columnWidth =
      static_cast<WORD>(scrolls ? width - GetSystemMetrics(SM_CXVSCROLL) - 3 : width - 2);
  ListView_SetColumnWidth(list, 0, columnWidth);
}
