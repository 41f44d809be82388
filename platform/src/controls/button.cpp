// The button control (see button.h).
#include "controls/button.h"

#include "controls/painter.h"
#include "platform/screen.h"

namespace quorix::controls {
namespace {

// Turns stylus, key and class messages into a pressed look, a check state and a click
// notification, and paints the result according to the button's style. Stylus input sets tracking_
// and pressed_, and a release inside the button ends in Click, which the space key and BM_CLICK
// reach as well. Click first updates the check state of the automatic kinds and then notifies, so
// a handler that asks for the state reads the new one. State changes go through SetPressed and
// SetCheck, which repaint only on a real change, and OnPaint picks the drawing method from the
// current style.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

// The tick of a checked box: a short stroke down to the lower left third and
// a long one up to the upper right, two device pixels thick per 96 dpi. (A
// filled square would read as the third, indeterminate state.)
void DrawTick(Painter& painter, const RECT& box) {
  const int size = box.right - box.left;
  // Maps a 12 by 12 grid onto the box. For a box 24 pixels wide, grid point (3, 5) lies 6 pixels
  // right and 10 down from its corner.
  auto at = [&](int x, int y) { return POINT{box.left + size * x / 12, box.top + size * y / 12}; };
  const POINT start = at(3, 5), bend = at(5, 8), end = at(10, 2);
  for (int thickness = 0; thickness < ScaleToScreen(2); ++thickness) {
    painter.Line(POINT{start.x, start.y + thickness}, POINT{bend.x, bend.y + thickness}, kBlack);
    painter.Line(POINT{bend.x, bend.y + thickness}, POINT{end.x, end.y + thickness}, kBlack);
  }
}

bool Inside(HWND window, POINT point) {
  RECT client{};
  GetClientRect(window, &client);
  return PtInRect(&client, point) != FALSE;
}

}  // namespace

void Button::Register() { RegisterControlClass(WC_BUTTON, &ControlProcedure<Button>); }

bool Button::IsCheckBox() const {
  DWORD kind = Kind();
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

void Button::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  Invalidate();
}

void Button::SetCheck(UINT check) {
  if (check_ == check) return;
  check_ = check;
  Invalidate();
}

void Button::Click() {
  HWND self = Window();
  switch (Kind()) {
    case BS_AUTOCHECKBOX:
      SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
      SetCheck((check_ + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON: {
      // The other automatic radio buttons of the group go out.
      HWND parent = Parent();
      // The group walk is circular, so coming back to this button ends it; a null result ends it
      // too.
      for (HWND other = GetNextDlgGroupItem(parent, self, FALSE); other && other != self;
           other = GetNextDlgGroupItem(parent, other, FALSE)) {
        if ((GetWindowLongW(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      SetCheck(BST_CHECKED);
      break;
    }
    // The plain check box and radio kinds keep their state here. Their owner changes it with
    // BM_SETCHECK in answer to the click.
    default:
      break;
  }
  NotifyCommand(BN_CLICKED);
}

void Button::OnStylusDown(POINT) {
  if (!Enabled() || Kind() == BS_GROUPBOX) return;
  SetFocus(Window());
  // With the capture, moves and the release still arrive here when the stylus has left the button.
  SetCapture(Window());
  tracking_ = true;
  SetPressed(true);
}

void Button::OnStylusMove(POINT point, bool down) {
  // Sliding off the button releases its look and sliding back presses it again, while tracking_
  // stays set throughout.
  if (tracking_ && down) SetPressed(Inside(Window(), point));
}

void Button::OnStylusUp(POINT point) {
  if (!tracking_) return;
  tracking_ = false;
  // This must be worked out before the next two calls: SetPressed clears pressed_, and losing the
  // capture can run OnCaptureLost.
  bool clicked = pressed_ && Inside(Window(), point);
  SetPressed(false);
  ReleaseCapture();
  if (clicked) Click();
}

// Cancels the press without a click. With tracking_ cleared, a later stylus up is ignored.
void Button::OnCaptureLost() {
  tracking_ = false;
  SetPressed(false);
}

bool Button::OnKeyDown(UINT key) {
  if (key != VK_SPACE) return false;
  SetPressed(true);
  return true;
}

bool Button::OnKeyUp(UINT key) {
  // Space clicks only if the button is still pressed, so a key released after the press was
  // cancelled does nothing.
  if (key != VK_SPACE || !pressed_) return false;
  SetPressed(false);
  Click();
  return true;
}

LRESULT Button::DialogCode() {
  switch (Kind()) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

std::optional<LRESULT> Button::OnClassMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case BM_GETCHECK:
      return check_;
    case BM_SETCHECK:
      // Other kinds ignore the request but still report it as handled.
      if (IsCheckBox() || IsRadio()) SetCheck(static_cast<UINT>(wParam) & 0x3);
      return 0;
    case BM_GETSTATE:
      // The check value sits in the low two bits and the flags above it: checked and pressed
      // without focus gives 1 | 4 = 5.
      return check_ | (pressed_ ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPressed(wParam != 0);
      return 0;
    case BM_SETSTYLE:
      // Only the type bits are replaced; the window's other style bits, such as visibility, stay
      // as they were.
      SetWindowLongW(Window(), GWL_STYLE, static_cast<LONG_PTR>((Style() & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      return 0;
    case BM_CLICK:
      if (Enabled()) Click();
      return 0;
    default:
      return std::nullopt;
  }
}

void Button::OnPaint() {
  Painter painter(Window(), Font());
  if (Kind() == BS_OWNERDRAW) {
    DrawOwnerDrawn(painter.Dc(), painter.Client());
  } else if (IsCheckBox() || IsRadio()) {
    DrawMark(painter);
  } else if (Kind() == BS_GROUPBOX) {
    painter.Fill(painter.Client(), BackgroundFromParent(WM_CTLCOLORSTATIC, painter.Dc()));
    RECT frame = painter.Client();
    // The frame starts half a text line down, so that the caption sits across its top edge.
    frame.top += LineHeight(Font()) / 2;
    painter.Frame(frame, kBlack);
    RECT caption{frame.left + ScaleToScreen(6), painter.Client().top, frame.right, frame.top + LineHeight(Font())};
    painter.Text(Text(), caption, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, kBlack);
  } else {
    DrawPush(painter);
  }
}

void Button::DrawOwnerDrawn(HDC dc, const RECT& client) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(Id());
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (pressed_ ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) | (Focused() ? ODS_FOCUS : 0);
  item.hwndItem = Window();
  item.hDC = dc;
  item.rcItem = client;
  // SendMessageW returns only after the parent has drawn, so the local item and the paint DC stay
  // valid for as long as the parent needs them.
  if (HWND parent = Parent()) SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Button::DrawPush(Painter& painter) {
  RECT box = painter.Client();
  bool down = pressed_ || check_ == BST_CHECKED;
  painter.Fill(box, down ? kBlack : GetSysColor(COLOR_BTNFACE));
  painter.Frame(box, kBlack);
  if (Kind() == BS_DEFPUSHBUTTON) {
    RECT inner = box;
    InflateRect(&inner, -1, -1);
    painter.Frame(inner, kBlack);
  }
  COLORREF text = !Enabled() ? GetSysColor(COLOR_GRAYTEXT) : down ? kWhite : kBlack;
  painter.Text(Text(), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text);
}

void Button::DrawMark(Painter& painter) {
  RECT client = painter.Client();
  painter.Fill(client, BackgroundFromParent(WM_CTLCOLORBTN, painter.Dc()));
  int size = ScaleToScreen(12);
  int top = client.top + (client.bottom - client.top - size) / 2;
  RECT mark{client.left, top, client.left + size, top + size};
  painter.Fill(mark, pressed_ ? GetSysColor(COLOR_BTNFACE) : kWhite);
  if (IsRadio()) {
    // The null brush keeps the outline from painting over the fill made above. The first objects
    // replaced are remembered and put back below, so the DC ends with its own brush and pen.
    HGDIOBJ oldBrush = SelectObject(painter.Dc(), GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(painter.Dc(), GetStockObject(BLACK_PEN));
    Ellipse(painter.Dc(), mark.left, mark.top, mark.right, mark.bottom);
    if (check_ == BST_CHECKED) {
      SelectObject(painter.Dc(), GetStockObject(BLACK_BRUSH));
      // The dot takes the middle third: a mark of 12 pixels gets an inset of 4 and a dot 4 wide.
      int inset = size / 3;
      Ellipse(painter.Dc(), mark.left + inset, mark.top + inset, mark.right - inset, mark.bottom - inset);
    }
    SelectObject(painter.Dc(), oldPen);
    SelectObject(painter.Dc(), oldBrush);
  } else {
    painter.Frame(mark, kBlack);
    if (check_ == BST_CHECKED) {
      DrawTick(painter, mark);
    } else if (check_ == BST_INDETERMINATE) {
      RECT inner = mark;
      // A quarter is cut from each side, so a 12 pixel mark shows a 6 pixel grey square.
      InflateRect(&inner, -size / 4, -size / 4);
      painter.Fill(inner, GetSysColor(COLOR_GRAYTEXT));
    }
  }
  RECT label{mark.right + ScaleToScreen(4), client.top, client.right, client.bottom};
  painter.Text(Text(), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               Enabled() ? kBlack : GetSysColor(COLOR_GRAYTEXT));
}

}  // namespace quorix::controls
