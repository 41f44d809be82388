// The combo box (see combo_box.h).
#include "controls/combo_box.h"

#include <algorithm>

#include "controls/combo_list.h"
#include "controls/combo_parts.h"
#include "controls/painter.h"
#include "platform/case_map.h"
#include "platform/screen.h"

namespace quorix::controls {
namespace {

// Keeps a list of items and one selected index, shows the selection in a closed row, and opens a
// separate ComboList window to pick from. Unless the style is the list-only one, a child edit
// shows the text, and edit_ being null is what tells the two forms apart throughout. list_ is set
// exactly while the list counts as open: DropDown sets it, and CloseUp clears it and reports the
// outcome. Picks in the list come back as kComboListPicked, while keys go through MoveSelection or
// CloseUp. hasFocus_ covers the control and its edit together, so the parent hears of focus moving
// in or out of the pair, not between them.
constexpr int kEditId = 1001;  // the platform's id of a combo box's edit

// Item search ignores letter case, as the platform's does.
bool StartsWithIgnoringCase(WideStringView text, WideStringView prefix) {
  // This check keeps the index below within text. An empty prefix matches any text.
  if (prefix.size() > text.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index)
    if (CharLowerUnit(text[index]) != CharLowerUnit(prefix[index])) return false;
  return true;
}

bool EqualsIgnoringCase(WideStringView a, WideStringView b) { return a.size() == b.size() && StartsWithIgnoringCase(a, b); }

}  // namespace

void ComboButtonPart::Place(const RECT& client) {
  int width = GetSystemMetrics(SM_CXVSCROLL);
  // In a client area narrower than the button, the button shrinks to fit instead of starting left
  // of the client edge.
  area_ = RECT{std::max(client.left, client.right - width), client.top, client.right, client.bottom};
}

void ComboButtonPart::Draw(Painter& painter, bool pressed, bool enabled) const {
  painter.Fill(area_, pressed ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE));
  painter.Frame(area_, RGB(0, 0, 0));
  COLORREF arrow = !enabled ? GetSysColor(COLOR_GRAYTEXT) : pressed ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  painter.Arrow(area_, true, arrow);
}

void ComboBox::Register() { RegisterControlClass(WC_COMBOBOX, &ControlProcedure<ComboBox>); }

void ComboBox::OnCreate(const CREATESTRUCTW& create) {
  // The created height is meant for the open list. It has to be saved here because OnFontChanged
  // shrinks the window to one row.
  dropHeight_ = create.cy;
  if ((create.style & 0x3) != CBS_DROPDOWNLIST) {
    // The edit starts with no size; Layout places it once the client area and button are known.
    edit_ = CreateWindowExW(0, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), create.hInstance, nullptr);
    if (edit_) SendMessageW(edit_, kEditForwardListKeys, TRUE, 0);
  }
}

int ComboBox::ItemHeight() const { return LineHeight(Font()) + ScaleToScreen(2); }

void ComboBox::OnFontChanged(bool redraw) {
  if (edit_) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), redraw);
  // The closed combo box is one row high; the template's height is the list's.
  RECT window{};
  GetWindowRect(Window(), &window);
  SetWindowPos(Window(), nullptr, 0, 0, window.right - window.left, ItemHeight() + 4,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  if (redraw) Invalidate();
}

void ComboBox::OnSize(int, int) { Layout(); }

void ComboBox::Layout() {
  RECT client = ClientRect();
  button_.Place(client);
  // The edit leaves one pixel for the frame and ends where the button begins. The limits at 0 keep
  // a tiny control from producing negative sizes.
  if (edit_)
    MoveWindow(edit_, client.left + 1, client.top + 1, std::max<LONG>(0, button_.Area().left - client.left - 1),
               std::max<LONG>(0, client.bottom - client.top - 2), TRUE);
}

void ComboBox::OnPaint() {
  Painter painter(Window(), Font());
  RECT client = painter.Client();
  painter.Fill(client, GetSysColor(COLOR_WINDOW));
  painter.Frame(client, RGB(0, 0, 0));
  if (!edit_) {
    RECT text{client.left + ScaleToScreen(2), client.top + 1, button_.Area().left, client.bottom - 1};
    // The closed row is highlighted only while the list is shut.
    bool lit = hasFocus_ && !list_;
    if (lit) painter.Fill(RECT{client.left + 1, client.top + 1, button_.Area().left, client.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
    WideString shown = selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)].text : WideString();
    COLORREF color = !Enabled() ? GetSysColor(COLOR_GRAYTEXT) : lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    painter.Text(shown, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color);
  }
  button_.Draw(painter, list_ != nullptr, Enabled());
}

void ComboBox::OnStylusDown(POINT point) {
  if (!Enabled()) return;
  // The focus is not set again when the edit already has it, as OnFocus would then select the
  // whole text and lose the user's caret position.
  if (!OwnsFocus()) SetFocus(Window());
  // A tap with the list open cancels it. Otherwise a list-only combo box opens from any spot, but
  // one with an edit only from its button.
  if (list_) CloseUp(-1);
  else if (!edit_ || button_.Hit(point)) DropDown();
}

bool ComboBox::OnKeyDown(UINT key) {
  switch (key) {
    case VK_UP:
      MoveSelection(-1);
      return true;
    case VK_DOWN:
      MoveSelection(1);
      return true;
    case VK_F1 + 3:  // F4 opens and closes the list
      // With nothing selected, selected_ is -1 and this closes the list as a cancel.
      if (list_) CloseUp(selected_);
      else DropDown();
      return true;
    case VK_RETURN:
      if (list_) CloseUp(selected_);
      return list_ == nullptr;
    case VK_ESCAPE:
      if (list_) CloseUp(-1);
      return true;
    default:
      return false;
  }
}

LRESULT ComboBox::DialogCode() {
  // While the list is open, Enter and Escape close it instead of working the dialog.
  return list_ ? DLGC_WANTALLKEYS | DLGC_WANTARROWS : DLGC_WANTARROWS;
}

void ComboBox::MoveSelection(int delta) {
  if (items_.empty()) return;
  // With no selection, either arrow key picks the first item. Otherwise the ends stop the
  // movement: in a list of 3, going down from 2 stays at 2 and sends nothing.
  int next = std::clamp(selected_ < 0 ? 0 : selected_ + delta, 0, static_cast<int>(items_.size()) - 1);
  if (next == selected_) return;
  Select(next);
  if (list_) InvalidateRect(list_, nullptr, TRUE);
  NotifyCommand(CBN_SELCHANGE);
  // With the list shut, the move is itself the final choice. With it open, CloseUp reports how the
  // choice ended.
  if (!list_) NotifyCommand(CBN_SELENDOK);
}

bool ComboBox::OwnsFocus() const {
  HWND focus = GetFocus();
  return focus && (focus == Window() || focus == edit_);
}

void ComboBox::OnFocus(bool gained) {
  if (gained) {
    if (edit_) {
      // The edit reports the focus (EN_SETFOCUS). Focus given to the combo box
      // selects its whole text, so that typing replaces what it shows.
      SetFocus(edit_);
      // This comes after SetFocus so that the selection is the last thing applied to the edit.
      SendMessageW(edit_, EM_SETSEL, 0, -1);
      return;
    }
    if (!hasFocus_) {
      hasFocus_ = true;
      NotifyCommand(CBN_SETFOCUS);
    }
    Invalidate();
    return;
  }
  // Focus moving on to the combo box's own edit is not a loss.
  if (!OwnsFocus()) FocusLeft();
  Invalidate();
}

void ComboBox::FocusLeft() {
  if (list_) CloseUp(-1);
  // hasFocus_ makes the loss count once, even if both the combo box and its edit report it.
  if (!hasFocus_) return;
  hasFocus_ = false;
  NotifyCommand(CBN_KILLFOCUS);
}

void ComboBox::OnEnable(bool enabled) {
  if (edit_) EnableWindow(edit_, enabled ? TRUE : FALSE);
  // A disabled combo box must not leave its list open, so the list is cancelled.
  if (!enabled && list_) CloseUp(-1);
  Invalidate();
}

void ComboBox::OnChildCommand(HWND child, WORD code) {
  if (child != edit_) return;
  switch (code) {
    case EN_SETFOCUS:
      if (!hasFocus_) {
        hasFocus_ = true;
        NotifyCommand(CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS:
      if (!OwnsFocus()) FocusLeft();
      break;
    case EN_UPDATE:
      if (!suppressEditChange_) NotifyCommand(CBN_EDITUPDATE);
      break;
    case EN_CHANGE:
      if (!suppressEditChange_) NotifyCommand(CBN_EDITCHANGE);
      break;
    default:
      break;
  }
}

void ComboBox::SetEditText(const WideString& text) {
  if (!edit_) return;
  // Setting the text makes the edit send its update and change codes during the call. The flag
  // keeps them from reaching the parent as if the user had typed.
  suppressEditChange_ = true;
  SetWindowTextW(edit_, text.c_str());
  suppressEditChange_ = false;
}

void ComboBox::OnTextChanged(WideStringView text) {
  // WM_SETTEXT: the edit shows the text; a list-only combo box keeps its selection.
  SetEditText(WideString(text));
  Invalidate();
}

void ComboBox::Select(int index) {
  // An index out of range becomes -1, no selection. In that case the edit keeps the text it has.
  selected_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  if (edit_ && selected_ >= 0) {
    SetEditText(items_[static_cast<std::size_t>(selected_)].text);
    SendMessageW(edit_, EM_SETSEL, 0, -1);
  }
  Invalidate();
}

void ComboBox::DropDown() {
  if (list_ || !Enabled()) return;
  // The parent is told before the items are counted, so it can fill the list in its handler and
  // still get the right height.
  NotifyCommand(CBN_DROPDOWN);
  RECT window{};
  GetWindowRect(Window(), &window);
  int rowHeight = ItemHeight();
  int rows = std::max<int>(1, static_cast<int>(items_.size()));
  // The saved height less the closed row limits the list, with one row as the least. With rows of
  // 14, a saved height of 100 and a closed height of 18, ten items give min(140, 82) + 2 = 84 and
  // three give 44.
  int height = std::min(rows * rowHeight, std::max(rowHeight, dropHeight_ - (window.bottom - window.top))) + 2;
  RECT work = WorkArea();
  RECT rect{window.left, window.bottom, window.right, window.bottom + height};
  // A list that would pass the bottom of the work area moves above the combo box: its top becomes
  // window.top - height and its bottom window.top.
  if (rect.bottom > work.bottom) OffsetRect(&rect, 0, window.top - height - window.bottom);
  list_ = ComboList::Open(Window(), rect, rowHeight, Font());
  Invalidate();
}

// Closes the list with the picked index, or with -1 to cancel. A cancel does not undo selections
// already made with the arrow keys while the list was open.
void ComboBox::CloseUp(int picked) {
  if (!list_) return;
  HWND list = list_;
  // Cleared before any notification or window call, since these can lead back here through a focus
  // change or a handler; the nested call then returns at once.
  list_ = nullptr;
  // An item already selected, for instance by arrow keys, sends no second CBN_SELCHANGE.
  if (picked >= 0 && picked != selected_) {
    Select(picked);
    NotifyCommand(CBN_SELCHANGE);
  }
  NotifyCommand(picked >= 0 ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // The capture is given up before the window that holds it is destroyed.
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  Invalidate();
  NotifyCommand(CBN_CLOSEUP);
}

LRESULT ComboBox::Insert(int index, LPCWSTR text) {
  // An index out of range, including the -1 from CB_ADDSTRING, appends the item.
  if (index < 0 || index > static_cast<int>(items_.size())) index = static_cast<int>(items_.size());
  items_.insert(items_.begin() + index, Item{WideString(WideView(text)), 0});
  // Keeps the same item selected: with item 2 selected, inserting at 1 moves the selection to 3.
  if (selected_ >= index) ++selected_;
  if (list_) InvalidateRect(list_, nullptr, TRUE);
  return index;
}

LRESULT ComboBox::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return CB_ERR;
  items_.erase(items_.begin() + index);
  // Deleting the selected item leaves no selection, and deleting one before it shifts the index
  // down. The parent is not notified of either.
  if (selected_ == index) selected_ = -1;
  else if (selected_ > index) --selected_;
  if (list_) InvalidateRect(list_, nullptr, TRUE);
  Invalidate();
  return static_cast<LRESULT>(items_.size());
}

void ComboBox::Reset() {
  items_.clear();
  selected_ = -1;
  if (list_) InvalidateRect(list_, nullptr, TRUE);
  Invalidate();
}

std::optional<LRESULT> ComboBox::GetText(WPARAM size, LPARAM buffer) const {
  if (edit_) return SendMessageW(edit_, WM_GETTEXT, size, buffer);
  WideString text = selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)].text : WideString();
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out || size == 0) return 0;
  // The size includes the closing zero: a text of 10 units with a size of 5 copies 4 and returns
  // 4.
  std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.data(), copied, out);
  out[copied] = 0;
  return static_cast<LRESULT>(copied);
}

std::optional<LRESULT> ComboBox::OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto valid = [&](int at) { return at >= 0 && at < static_cast<int>(items_.size()); };
  switch (message) {
    case WM_GETTEXT:
      return GetText(wParam, lParam);
    case WM_GETTEXTLENGTH:
      if (edit_) return SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
      return selected_ >= 0 ? static_cast<LRESULT>(items_[static_cast<std::size_t>(selected_)].text.size()) : 0;
    case CB_ADDSTRING:
      return Insert(-1, reinterpret_cast<LPCWSTR>(lParam));
    case CB_INSERTSTRING:
      return Insert(index, reinterpret_cast<LPCWSTR>(lParam));
    case CB_DELETESTRING:
      return Delete(index);
    case CB_RESETCONTENT:
      Reset();
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items_.size());
    case CB_GETCURSEL:
      return selected_;
    case CB_SETCURSEL:
      // An invalid index clears the selection and returns CB_ERR, so a caller passing -1 to clear
      // gets CB_ERR too.
      Select(valid(index) ? index : -1);
      return valid(index) ? index : CB_ERR;
    case CB_GETLBTEXT: {
      if (!valid(index) || !lParam) return CB_ERR;
      const WideString& text = items_[static_cast<std::size_t>(index)].text;
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      // The message carries no buffer size, so the caller must provide room for the text and its
      // closing zero, as CB_GETLBTEXTLEN plus one gives.
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN:
      return valid(index) ? static_cast<LRESULT>(items_[static_cast<std::size_t>(index)].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return valid(index) ? items_[static_cast<std::size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(index)) return CB_ERR;
      items_[static_cast<std::size_t>(index)].data = lParam;
      return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      WideStringView wanted = WideView(reinterpret_cast<LPCWSTR>(lParam));
      int count = static_cast<int>(items_.size());
      for (int step = 1; step <= count; ++step) {
        // The search starts after the given index and wraps, testing that item last: index 2 of 4
        // visits 3, 0, 1, 2, and -1 starts at 0. An empty list never enters the loop, so count is
        // not 0 here.
        int at = ((index < 0 ? -1 : index) + step) % count;
        const WideString& text = items_[static_cast<std::size_t>(at)].text;
        bool match = message == CB_FINDSTRINGEXACT ? EqualsIgnoringCase(text, wanted) : StartsWithIgnoringCase(text, wanted);
        if (!match) continue;
        if (message == CB_SELECTSTRING) Select(at);
        return at;
      }
      return CB_ERR;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown();
      else CloseUp(-1);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return list_ ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT window{};
      GetWindowRect(Window(), &window);
      // Reports the closed row and the space for the list as one rectangle, never lower than the
      // window itself.
      window.bottom = window.top + std::max<LONG>(dropHeight_, window.bottom - window.top);
      *reinterpret_cast<RECT*>(lParam) = window;
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      return ItemHeight();
    case CB_LIMITTEXT:
      return edit_ ? SendMessageW(edit_, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETEDITSEL:
      return edit_ ? SendMessageW(edit_, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!edit_) return CB_ERR;
      // Both halves are sign-extended, so a packed 0xFFFF reaches the edit as -1 and not as
      // position 65535.
      SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))),
                   static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))));
      return TRUE;
    case kComboListPicked:
      CloseUp(static_cast<int>(static_cast<LONG_PTR>(wParam)));
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace quorix::controls
