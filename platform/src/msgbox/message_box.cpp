// MessageBoxW: a modal dialog made at run time. Its caption shows in the
// navigation bar (it is the foreground window while it is up); inside are the
// icon, the text wrapped to the screen's width and a row of buttons. Enter
// presses the first button; Escape gives IDCANCEL when there is a Cancel
// button, and IDOK for a box with only OK.
#include <algorithm>
#include <vector>

#include "platform/controls.h"
#include "platform/message_box.h"
#include "platform/screen.h"

namespace {

// Shows a modal message box and returns the id of the button that answered it. MessageBoxW passes
// a request on its stack to the dialog; WM_INITDIALOG keeps the type in the window's user data and
// has Build create and place the controls. Later messages read only that stored type: painting
// takes the icon from it, and commands use it to decide what Escape means. Button ids double as
// results, so the id given to EndDialog is what the caller receives.
struct Request {
  WideStringView text;
  UINT type;
};

struct ButtonSpec {
  int id;
  const char16_t* caption;
};

// The order matters beyond the layout: Build makes the first entry the default button and gives it
// the focus. A type without a case of its own gets a lone OK.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    default: return {{IDOK, u"OK"}};
  }
}

constexpr int kTextId = 0xFFFF;

int Margin() { return quorix::ScaleToScreen(8); }
int IconSize() { return quorix::ScaleToScreen(32); }

UINT IconOf(UINT type) { return type & MB_ICONMASK; }

// Draws with plain GDI shapes and puts the pen, brush, font and text colour back before it
// returns; the background mode stays transparent.
void DrawIcon(HDC dc, UINT icon, int x, int y) {
  int size = IconSize();
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // Question and information icons share the blue fill and differ only in their mark.
  HBRUSH fill = CreateSolidBrush(icon == MB_ICONSTOP          ? RGB(0xD0, 0x10, 0x10)
                                 : icon == MB_ICONEXCLAMATION ? RGB(0xF8, 0xD0, 0x20)
                                                              : RGB(0x20, 0x50, 0xC0));
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  const char16_t* mark = u"!";
  COLORREF markColor = RGB(0, 0, 0);
  if (icon == MB_ICONEXCLAMATION) {
    POINT triangle[] = {{x + size / 2, y}, {x + size - 1, y + size - 1}, {x, y + size - 1}};
    Polygon(dc, triangle, 3);
  } else {
    Ellipse(dc, x, y, x + size, y + size);
    mark = icon == MB_ICONSTOP ? u"X" : icon == MB_ICONQUESTION ? u"?" : u"i";
    markColor = RGB(0xFF, 0xFF, 0xFF);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // A GDI object must not be deleted while it is selected into a device context, so the old brush
  // goes back first. The font below follows the same order.
  DeleteObject(fill);
  LOGFONTW description{};
  // A negative height asks for the height of the characters instead of the whole line cell.
  description.lfHeight = -quorix::ScaleToScreen(18);
  description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, markColor);
  // The mark sits lower in the triangle, whose upper part is narrow: with a size of 32 its box
  // starts 5 pixels further down.
  RECT box{x, y + (icon == MB_ICONEXCLAMATION ? size / 6 : 0), x + size, y + size};
  DrawTextW(dc, mark, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Makes the controls and sizes the box around them, centred in the work area.
void Build(HWND box, const Request& request) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  RECT work = quorix::WorkArea();
  int width = (work.right - work.left) - 2 * Margin();
  // At scale 1 the text starts at 8 without an icon and at 8 + 32 + 8 = 48 with one. WM_PAINT
  // draws the icon into this gap, so both must use the same margin and size.
  int textLeft = Margin() + (IconOf(request.type) ? IconSize() + Margin() : 0);
  RECT measure{0, 0, width - textLeft - Margin(), 0};
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  // A string of its own, because CreateWindowExW needs a terminator and a view does not promise
  // one.
  WideString text(request.text);
  // DT_CALCRECT draws nothing: it wraps within measure.right, then sets right and bottom to the
  // space the text needs. The font has to be selected first, or the size would be that of another
  // font. DT_NOPREFIX matches the label's SS_NOPREFIX, so "&" is measured as it is shown.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  // A short text still leaves room for the full icon, so the buttons do not overlap it.
  int textHeight = std::max<int>(measure.bottom, IconOf(request.type) ? IconSize() : 0);
  HWND label = CreateWindowExW(0, WC_STATIC, text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft,
                               Margin(), measure.right, textHeight, box,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)), nullptr, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  std::vector<ButtonSpec> buttons = ButtonsOf(request.type);
  int buttonWidth = quorix::ScaleToScreen(56);
  int buttonHeight = quorix::ScaleToScreen(22);
  int gap = quorix::ScaleToScreen(6);
  // Three buttons at scale 1 take 3 * 56 + 2 * 6 = 180.
  int rowWidth = static_cast<int>(buttons.size()) * buttonWidth + (static_cast<int>(buttons.size()) - 1) * gap;
  int buttonTop = Margin() + textHeight + Margin();
  int left = (width - rowWidth) / 2;
  for (std::size_t index = 0; index < buttons.size(); ++index) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (index == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    HWND button = CreateWindowExW(0, WC_BUTTON, buttons[index].caption, style,
                                  left + static_cast<int>(index) * (buttonWidth + gap), buttonTop, buttonWidth,
                                  buttonHeight, box, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(buttons[index].id)),
                                  nullptr, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Tells the dialog which button Enter presses; the button style alone only sets how it looks at
  // the start.
  SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(buttons.front().id), 0);
  int height = buttonTop + buttonHeight + Margin() + 2;
  int x = work.left + Margin();
  // A box taller than the work area starts at its top edge, not above it.
  int y = work.top + std::max(0, static_cast<int>(work.bottom - work.top - height) / 2);
  MoveWindow(box, x, y, width, height, FALSE);
  // Setting the focus here is why WM_INITDIALOG returns FALSE: TRUE would let the dialog manager
  // choose the focus itself.
  SetFocus(GetDlgItem(box, buttons.front().id));
}

INT_PTR MessageBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* request = reinterpret_cast<const Request*>(lParam);
      // The request pointer arrives only with this message, so the type is stored for painting and
      // commands.
      SetWindowLongW(box, GWL_USERDATA, static_cast<LONG_PTR>(request->type));
      Build(box, *request);
      return FALSE;  // the first button has the focus already
    }
    case WM_PAINT: {
      UINT icon = IconOf(static_cast<UINT>(GetWindowLongW(box, GWL_USERDATA)));
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(box, &paint);
      if (icon) DrawIcon(dc, icon, Margin(), Margin());
      EndPaint(box, &paint);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      UINT type = static_cast<UINT>(GetWindowLongW(box, GWL_USERDATA));
      // The dialog manager sends IDCANCEL for Escape even when no such button exists. This test
      // must come before the general one, which would ignore the id.
      if (id == IDCANCEL && !GetDlgItem(box, IDCANCEL)) {
        // Escape on a box without Cancel: only a lone OK answers it.
        if ((type & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
        return TRUE;
      }
      // Only the id of an existing control closes the box, so the result is one of the buttons on
      // show.
      if (GetDlgItem(box, id)) EndDialog(box, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  InitCommonControls();
  // A stack object is enough, as the modal call below returns only after the dialog has ended.
  Request request{WideView(text), type};
  // No size or position is given here; Build sets both once the text has been measured.
  QuorixDialogResource box{};
  box.style = WS_POPUP | WS_BORDER | DS_MODALFRAME;
  box.caption = caption ? caption : u"Error";
  box.fontFace = u"Tahoma";
  box.pointSize = 8;
  INT_PTR result = DialogBoxIndirectParamW(nullptr, &box, owner, &MessageBoxProcedure, reinterpret_cast<LPARAM>(&request));
  // A dialog that could not be created gives a negative result, which callers see as 0, a value no
  // button uses.
  return result < 0 ? 0 : static_cast<int>(result);
}
