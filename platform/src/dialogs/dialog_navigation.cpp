// Dialog navigation: the tab and group order of a dialog's controls and
// IsDialogMessageW, which turns Tab, arrows, Enter and Escape into moves and
// commands unless the control with the focus wants those keys.
#include <vector>

#include "dialogs/dialog_state.h"
#include "platform/controls.h"

namespace quorix::dialogs {
namespace {

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  return children;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

bool Usable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// The direct child of `dialog` that holds `window` (a combo box for its edit).
HWND ControlHolding(HWND dialog, HWND window) {
  while (window && GetParent(window) != dialog) window = GetParent(window);
  return window;
}

// Steps through `order` from `start` (or from the end) in one direction and
// returns the first window `accept` takes.
template <typename Accept>
HWND Step(const std::vector<HWND>& order, HWND start, bool previous, Accept accept) {
  if (order.empty()) return nullptr;
  auto count = static_cast<long>(order.size());
  long at = -1;
  for (long index = 0; index < count; ++index)
    if (order[static_cast<std::size_t>(index)] == start) at = index;
  for (long step = 1; step <= count; ++step) {
    long index = at < 0 ? (previous ? count - step : step - 1) : ((at + (previous ? -step : step)) % count + count) % count;
    HWND candidate = order[static_cast<std::size_t>(index)];
    if (accept(candidate)) return candidate;
  }
  return nullptr;
}

void SendCommand(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace
}  // namespace quorix::dialogs

using namespace quorix::dialogs;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order = ChildrenOf(dialog);
  HWND start = ControlHolding(dialog, control);
  return Step(order, start, previous != FALSE,
              [](HWND candidate) { return Usable(candidate) && (StyleOf(candidate) & WS_TABSTOP); });
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order = ChildrenOf(dialog);
  HWND start = ControlHolding(dialog, control);
  if (!start) return nullptr;
  // The group: from the nearest WS_GROUP at or before the control up to the next WS_GROUP.
  std::size_t at = 0;
  while (at < order.size() && order[at] != start) ++at;
  if (at == order.size()) return nullptr;
  std::size_t first = at;
  while (first > 0 && !(StyleOf(order[first]) & WS_GROUP)) --first;
  std::size_t last = at + 1;
  while (last < order.size() && !(StyleOf(order[last]) & WS_GROUP)) ++last;
  std::vector<HWND> group(order.begin() + static_cast<long>(first), order.begin() + static_cast<long>(last));
  HWND found = Step(group, start, previous != FALSE, [](HWND candidate) { return Usable(candidate); });
  return found ? found : start;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  // Keys for the dialog window itself are its own (it may pass them on).
  bool forControl = msg->hwnd != dialog;
  LRESULT code = forControl ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
  bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
  if (forControl && msg->message == WM_KEYDOWN && !wantsAll) {
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        if (HWND next = GetNextDlgTabItem(dialog, msg->hwnd, (GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0))
          FocusControl(next);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, previous ? TRUE : FALSE);
        if (next && next != ControlHolding(dialog, msg->hwnd)) {
          FocusControl(next);
          if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN: {
        LRESULT focusCode = code;
        if (focusCode & DLGC_DEFPUSHBUTTON || focusCode & DLGC_UNDEFPUSHBUTTON) {
          SendMessageW(msg->hwnd, BM_CLICK, 0, 0);
        } else {
          LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
          SendCommand(dialog, HIWORD(static_cast<DWORD_PTR>(defaultId)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(defaultId)) : IDOK);
        }
        return TRUE;
      }
      case VK_ESCAPE:
        SendCommand(dialog, IDCANCEL);
        return TRUE;
      default:
        break;
    }
  }
  // A tab character that no control wants is dropped, as the key already moved the focus.
  if (forControl && msg->message == WM_CHAR && msg->wParam == u'\t' && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
