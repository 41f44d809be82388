// The single-line edit control (see edit.h).
#include "controls/edit.h"

#include <algorithm>

#include "controls/combo_parts.h"
#include "controls/painter.h"
#include "platform/screen.h"

namespace quorix::controls {
namespace {

// Keeps one line of text and edits it through two positions: an anchor that stays put and a caret
// that moves. Typing, deleting and EM_REPLACESEL meet in ReplaceSelection, which applies the
// limit, places the caret and hands the new text to StoreText to write to the window and report to
// the parent. Text set from outside arrives in OnTextChanged, and storing_ tells the two cases
// apart. Pixel offsets of the caret positions, shifted by scroll_, link the text to stylus taps
// and to painting.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

int Margin() { return ScaleToScreen(2); }

bool ShiftDown() { return (GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0; }

// VK_F1 + 3 is F4. OnKeyDown passes these keys to the parent when forwardListKeys_ is on.
bool IsListKey(UINT key) {
  return key == VK_UP || key == VK_DOWN || key == VK_RETURN || key == VK_ESCAPE || key == VK_F1 + 3;
}

}  // namespace

void Edit::Register() { RegisterControlClass(WC_EDIT, &ControlProcedure<Edit>); }

void Edit::StoreText(const WideString& text, bool notify) {
  text_ = text;
  // Raised while SetWindowTextW runs, so that OnTextChanged returns early for our own text.
  // Otherwise the caret would jump to the start and the parent would be told twice.
  storing_ = true;
  SetWindowTextW(Window(), text_.c_str());
  storing_ = false;
  if (notify) {
    NotifyCommand(EN_UPDATE);
    NotifyCommand(EN_CHANGE);
  }
}

void Edit::OnTextChanged(WideStringView text) {
  // Stands before the storing_ test because StoreText asks for no repaint itself.
  Invalidate();
  if (storing_) return;
  // Someone else set the text: the caret goes to the start, and the change is told.
  text_ = WideString(text);
  anchor_ = caret_ = 0;
  scroll_ = 0;
  NotifyCommand(EN_UPDATE);
  NotifyCommand(EN_CHANGE);
}

bool Edit::ReplaceSelection(WideStringView with, bool byUser) {
  // Read-only stops the user, not the program: EM_REPLACESEL passes false and still gets through.
  if (byUser && ReadOnly()) return false;
  std::size_t start = SelectionStart();
  std::size_t end = SelectionEnd();
  // The selected part counts as free, since it is about to go. With a limit of 10, 8 characters
  // and 3 of them selected, 5 remain and 5 more fit; inserting 7 keeps the first 5 and sends
  // EN_MAXTEXT. The inner min keeps the unsigned difference from wrapping when the text is already
  // longer than the limit.
  std::size_t room = limit_ - std::min(limit_, text_.size() - (end - start));
  WideStringView inserted = with.substr(0, std::min(with.size(), room));
  if (inserted.size() < with.size()) NotifyCommand(EN_MAXTEXT);
  // An empty insertion over a selection is a deletion and goes on; without a selection nothing
  // would change, so nothing is notified.
  if (inserted.empty() && start == end) return false;
  WideString changed = text_.substr(0, start) + WideString(inserted) + text_.substr(end);
  // Set before StoreText notifies, so a parent that asks for the selection during EN_CHANGE gets
  // the new one.
  anchor_ = caret_ = start + inserted.size();
  KeepCaretVisible();
  StoreText(changed, true);
  return true;
}

void Edit::MoveCaret(std::size_t position, bool extend) {
  // Callers may pass a position past the end, as VK_RIGHT does with caret_ + 1; it is cut to the
  // text here.
  caret_ = std::min(position, text_.size());
  if (!extend) anchor_ = caret_;
  KeepCaretVisible();
  Invalidate();
}

void Edit::SetSelection(LONG start, LONG end) {
  std::size_t size = text_.size();
  if (start < 0) {
    // -1 as start removes the selection and keeps the caret.
    anchor_ = caret_;
  } else {
    anchor_ = std::min<std::size_t>(static_cast<std::size_t>(start), size);
    // A negative end means the end of the text: (2, -1) on five characters gives anchor 2 and
    // caret 5. The anchor may lie after the caret, as SelectionStart and SelectionEnd sort the
    // two.
    caret_ = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
  }
  KeepCaretVisible();
  Invalidate();
}

// Undoes the shift OnPaint applies, then takes the nearest caret offset. With offsets 0, 10 and
// 20, a wanted 14 gives position 1, and so does 15, because a tie stays with the earlier one.
std::size_t Edit::PositionAt(int x) const {
  std::vector<int> offsets = CaretOffsets(Font(), text_);
  int wanted = x - Margin() + scroll_;
  std::size_t best = 0;
  for (std::size_t index = 1; index < offsets.size(); ++index)
    if (std::abs(offsets[index] - wanted) < std::abs(offsets[best] - wanted)) best = index;
  return best;
}

void Edit::KeepCaretVisible() {
  std::vector<int> offsets = CaretOffsets(Font(), text_);
  int visible = std::max<int>(1, ClientRect().right - 2 * Margin());
  int at = offsets[std::min(caret_, offsets.size() - 1)];
  if (at - scroll_ > visible) scroll_ = at - visible;
  // Moving out at the left puts the caret a third of the way in, so that some text before it
  // shows: at 80 with 90 visible, scroll_ becomes 50.
  if (at < scroll_) scroll_ = std::max(0, at - visible / 3);
  int widest = offsets.back();
  // Takes back scrolling that would leave a gap after the text: 120 pixels of text in 90 visible
  // allow a scroll_ of at most 30.
  scroll_ = std::clamp(scroll_, 0, std::max(0, widest - visible));
}

void Edit::OnStylusDown(POINT point) {
  if (!Enabled()) return;
  if (!Focused()) SetFocus(Window());
  // With shift held the anchor stays, so a tap extends the selection to the tapped position.
  MoveCaret(PositionAt(point.x), ShiftDown());
  dragging_ = true;
  SetCapture(Window());
}

void Edit::OnStylusMove(POINT point, bool down) {
  if (dragging_ && down) MoveCaret(PositionAt(point.x), true);
}

void Edit::OnStylusUp(POINT) {
  if (!dragging_) return;
  dragging_ = false;
  ReleaseCapture();
}

bool Edit::OnKeyDown(UINT key) {
  if (forwardListKeys_ && IsListKey(key)) {
    if (HWND parent = Parent()) SendMessageW(parent, WM_KEYDOWN, key, 0);
    return true;
  }
  bool extend = ShiftDown();
  switch (key) {
    case VK_LEFT:
      // Without shift, an arrow key first collapses an existing selection to its near edge instead
      // of moving by one.
      if (!extend && anchor_ != caret_) MoveCaret(SelectionStart(), false);
      else MoveCaret(caret_ == 0 ? 0 : caret_ - 1, extend);
      return true;
    case VK_RIGHT:
      if (!extend && anchor_ != caret_) MoveCaret(SelectionEnd(), false);
      else MoveCaret(caret_ + 1, extend);
      return true;
    case VK_HOME:
      MoveCaret(0, extend);
      return true;
    case VK_END:
      MoveCaret(text_.size(), extend);
      return true;
    case VK_DELETE:
      // At the end of the text there is no next character to select, so ReplaceSelection gets an
      // empty range and returns without a change.
      if (anchor_ == caret_ && caret_ < text_.size()) anchor_ = caret_ + 1;
      ReplaceSelection(u"", true);
      return true;
    default:
      return false;
  }
}

void Edit::OnCharacter(WCHAR character) {
  if (character == 1) {  // Ctrl+A
    SetSelection(0, -1);
    return;
  }
  if (character == VK_BACK) {
    if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - 1;
    ReplaceSelection(u"", true);
    return;
  }
  // Drops the remaining control characters, such as Tab (9) and Enter (13), which would otherwise
  // enter the text. Backspace (8) must therefore be handled above.
  if (character < 0x20) return;
  ReplaceSelection(WideStringView(&character, 1), true);
}

void Edit::OnFocus(bool gained) {
  Invalidate();
  NotifyCommand(gained ? EN_SETFOCUS : EN_KILLFOCUS);
}

LRESULT Edit::DialogCode() {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (forwardListKeys_)
    if (HWND parent = Parent()) code |= SendMessageW(parent, WM_GETDLGCODE, 0, 0);
  return code;
}

std::optional<LRESULT> Edit::OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: {
      auto start = static_cast<DWORD>(SelectionStart());
      auto end = static_cast<DWORD>(SelectionEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // The packed result has 16 bits for each end, so a start of 70000 comes back as 65535; the
      // two pointers receive the full values.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)),
                                           static_cast<WORD>(std::min<DWORD>(end, 0xFFFF))));
    }
    case EM_SETSEL:
      SetSelection(static_cast<LONG>(static_cast<LONG_PTR>(wParam)), static_cast<LONG>(lParam));
      return 0;
    case EM_REPLACESEL:
      ReplaceSelection(WideView(reinterpret_cast<LPCWSTR>(lParam)), false);
      return 0;
    case EM_LIMITTEXT:
      // Zero lifts the limit to the largest value. Text that is already longer is not cut;
      // ReplaceSelection merely finds no room.
      limit_ = wParam == 0 ? kLargestLimit : std::min<std::size_t>(wParam, kLargestLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(limit_);
    case EM_SETREADONLY: {
      DWORD style = Style();
      SetWindowLongW(Window(), GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      return TRUE;
    }
    case kEditForwardListKeys:
      forwardListKeys_ = wParam != 0;
      return 0;
    default:
      return std::nullopt;
  }
}

void Edit::OnPaint() {
  Painter painter(Window(), Font());
  RECT client = painter.Client();
  COLORREF background = ReadOnly() ? GetSysColor(COLOR_BTNFACE) : BackgroundFromParent(WM_CTLCOLOREDIT, painter.Dc());
  // Read after the parent has been asked for the background, since its answer to WM_CTLCOLOREDIT
  // can set the text colour in the DC.
  COLORREF textColor = Enabled() ? GetTextColor(painter.Dc()) : GetSysColor(COLOR_GRAYTEXT);
  painter.Fill(client, background);
  IntersectClipRect(painter.Dc(), client.left + Margin() / 2, client.top, client.right - Margin() / 2, client.bottom);
  std::vector<int> offsets = CaretOffsets(Font(), text_);
  int origin = client.left + Margin() - scroll_;
  // Draws the characters from "from" up to but not including "to" at their measured offsets, so
  // the parts around a selection line up though each has its own colour.
  auto segment = [&](std::size_t from, std::size_t to, COLORREF color) {
    if (from >= to) return;
    RECT box{origin + offsets[from], client.top, origin + offsets[to] + ScaleToScreen(4), client.bottom};
    painter.Text(WideStringView(text_).substr(from, to - from), box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP,
                 color);
  };
  bool focused = Focused();
  std::size_t start = SelectionStart();
  std::size_t end = SelectionEnd();
  if (focused && start != end) {
    RECT highlight{origin + offsets[start], client.top + 1, origin + offsets[end], client.bottom - 1};
    painter.Fill(highlight, GetSysColor(COLOR_HIGHLIGHT));
    segment(0, start, textColor);
    segment(start, end, GetSysColor(COLOR_HIGHLIGHTTEXT));
    segment(end, text_.size(), textColor);
  } else {
    segment(0, text_.size(), textColor);
  }
  if (focused && start == end) {
    int height = LineHeight(Font());
    // Centres the caret bar: a client height of 20 and a line height of 14 put its top 3 pixels
    // down.
    int top = client.top + (client.bottom - client.top - height) / 2;
    RECT caret{origin + offsets[caret_], top, origin + offsets[caret_] + 1, top + height};
    painter.Fill(caret, RGB(0, 0, 0));
  }
}

}  // namespace quorix::controls
