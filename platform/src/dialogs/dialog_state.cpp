// Per-dialog state and dialog units (see dialog_state.h).
#include "dialogs/dialog_state.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace quorix::dialogs {
namespace {

// The mutex guards the map only, not the fields of a state handed out. Holding each state by
// pointer keeps its address fixed while other dialogs come and go.
struct States {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<DialogState>> byWindow;
};

States& TheStates() {
  static States* states = new States;  // dialogs may end during static destruction
  return *states;
}

}  // namespace

DialogState* StateOf(HWND dialog) {
  States& states = TheStates();
  std::lock_guard lock(states.mutex);
  auto found = states.byWindow.find(dialog);
  return found == states.byWindow.end() ? nullptr : found->second.get();
}

// An entry already there is replaced and its old state destroyed, so pointers from an earlier
// StateOf go stale.
DialogState& AddState(HWND dialog) {
  States& states = TheStates();
  std::lock_guard lock(states.mutex);
  auto& slot = states.byWindow[dialog];
  slot = std::make_unique<DialogState>();
  return *slot;
}

void RemoveState(HWND dialog) {
  // Declared before the lock so that it is destroyed after it: the state's owned font is deleted
  // with the mutex already released.
  std::unique_ptr<DialogState> gone;
  States& states = TheStates();
  std::lock_guard lock(states.mutex);
  auto found = states.byWindow.find(dialog);
  if (found == states.byWindow.end()) return;
  gone = std::move(found->second);
  states.byWindow.erase(found);
}

SIZE BaseUnitsOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The 52 letters over 26 give twice the average width, which is then halved with rounding: 338
  // pixels give 13, then 7. The floor of 1 keeps units from collapsing to zero.
  return SIZE{std::max<LONG>(1, (size.cx / 26 + 1) / 2), std::max<LONG>(1, metrics.tmHeight)};
}

// Sizes are scaled apart from the corner, and divisions truncate: with a base width of 7, x 5 and
// cx 5 give 8 and 16.
RECT MapUnits(const SIZE& base, short x, short y, short cx, short cy) {
  auto horizontal = [&](int units) { return units * base.cx / 4; };
  auto vertical = [&](int units) { return units * base.cy / 8; };
  int left = horizontal(x);
  int top = vertical(y);
  return RECT{left, top, left + horizontal(cx), top + vertical(cy)};
}

}  // namespace quorix::dialogs

// Scales each edge by itself, so a right edge of 10 at base width 7 gives 17.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  quorix::dialogs::DialogState* state = quorix::dialogs::StateOf(dialog);
  if (!state || !rect) return FALSE;
  const SIZE& base = state->baseUnits;
  *rect = RECT{rect->left * base.cx / 4, rect->top * base.cy / 8, rect->right * base.cx / 4, rect->bottom * base.cy / 8};
  return TRUE;
}

LONG GetDialogBaseUnits() {
  SIZE base = quorix::dialogs::BaseUnitsOf(nullptr);
  // Width goes in the low word, height in the high word.
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}
