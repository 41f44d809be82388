// Owner-drawn buttons of the find dialog (see find_buttons.h).
#include "find/ui/find_buttons.h"

#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/resource_strings.h"
#include "find/ui/find_dialog.h"
#include "find/ui/result_drawing.h"
#include "platform/gdi.h"
#include "platform/image_list.h"

namespace {

// Paints the dialog's owner-drawn buttons from the DRAWITEMSTRUCT that comes with WM_DRAWITEM.
// DrawFindDialogButton picks the painter by control id and leaves other controls undrawn. The Find
// button is built up from background, left border line, caption and picture; a drop-down button is
// a white ground with an arrow. Font and Find picture come from the shared Drawing() resources,
// and either may be absent.
void DrawFindButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& box = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  FillRow(dc, box, pressed ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE));
  MoveToEx(dc, box.left, box.top, nullptr);
  LineTo(dc, box.left, box.bottom);

  HGDIOBJ previousFont = Drawing().boldFont ? SelectObject(dc, Drawing().boldFont) : nullptr;
  int previousMode = SetBkMode(dc, TRANSPARENT);
  COLORREF previousColor = SetTextColor(dc, pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
  WCHAR caption[64] = {};
  GetWindowTextW(item.hwndItem, caption, 64);
  // DT_CALCRECT measures without drawing; the height then places the caption by its lower edge.
  // With a bottom of 40, a margin of 2 and a height of 13, it runs from 25 to 38.
  RECT measured = box;
  const int height = DrawTextW(dc, caption, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  const DpiMetrics& dpi = Dpi();
  RECT text{box.left, box.bottom - dpi.scaleY(2) - height, box.right, box.bottom - dpi.scaleY(2)};
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (previousFont) SelectObject(dc, previousFont);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);

  // Centres a picture 23 units wide: with edges 200 and 240 and no scaling, 200 + (240 - 23 - 200)
  // / 2 puts it at 208.
  if (Drawing().findButton)
    ImageList_Draw(Drawing().findButton, 0, dc, box.left + (box.right - dpi.scaleX(23) - box.left) / 2,
                   box.top + dpi.scaleY(2), ILD_TRANSPARENT);
}

void DrawDropDownButton(const DRAWITEMSTRUCT& item) {
  FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A picture this small is loaded for each drawing and released at once.
  HIMAGELIST arrow = LoadScaledImageList(OwnInstance(), Dpi(), DropDownHiResBitmap, DropDownBitmap, 16);
  if (!arrow) return;
  ImageList_Draw(arrow, 0, item.hDC, item.rcItem.left, item.rcItem.top, ILD_TRANSPARENT);
  ImageList_Destroy(arrow);
}

}  // namespace

void DrawFindDialogButton(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return;
  switch (item.CtlID) {
    case IDC_FIND_BUTTON: DrawFindButton(item); break;
    case IDC_FIND_TEXT_DROP:
    case IDC_FIND_SCOPE_DROP: DrawDropDownButton(item); break;
    default: break;
  }
}
