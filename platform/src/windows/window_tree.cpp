// Queries of the window tree: parents, owners, children, siblings, dialog
// items, threads, and finding top-level windows by class and title.
#include <algorithm>
#include <unistd.h>

#include "platform/errors.h"
#include "windows/painting.h"
#include "windows/remote_windows.h"
#include "windows/screen_composer.h"
#include "windows/window_table.h"

using namespace quorix::windows;

namespace {

// The last error is set only on failure. The caller holds the lock and must keep it for as long as
// it uses the pointer.
Window* FindOrFail(WindowTable& table, HWND window) {
  Window* found = table.FindLocked(window);
  if (!found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return found;
}

}  // namespace

BOOL IsWindow(HWND window) {
  // Handles of foreign windows are not in this table, so they are recognised first and asked about
  // through the remote side.
  if (remote::IsForeign(window)) return remote::IsAlive(window) ? TRUE : FALSE;
  return IsLiveWindow(window) ? TRUE : FALSE;
}

// Null has two meanings, no parent or owner and an unknown handle; only the second sets the last
// error.
HWND GetParent(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = FindOrFail(table, window);
  if (!found) return nullptr;
  Window* up = found->IsChild() ? found->parent : found->owner;
  return up ? up->handle : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = FindOrFail(table, child);
  Window* parent = newParent ? FindOrFail(table, newParent) : nullptr;
  // A window cannot move into itself or one of its descendants: that would close the parent chain
  // into a ring, and TopLevelLocked would climb it forever.
  if (!found || (newParent && !parent) || !found->IsChild() || !parent ||
      IsSelfOrAncestorLocked(found, parent))
    return nullptr;
  Window* previous = found->parent;
  // The old place is invalidated before unlinking, while the parent chain still leads to the layer
  // the window is leaving.
  InvalidateLayerAreaLocked(TopLevelLocked(found), LayerRectLocked(found, false));
  table.UnlinkLocked(found);
  table.LinkChildLocked(parent, found);
  // Linking puts the child behind its new siblings; this brings it to the front. Its rect is not
  // converted, so the same offsets now count from the new parent's client area.
  table.RaiseLocked(found, false);
  Window* top = TopLevelLocked(found);
  InvalidateTreeLocked(found);
  InvalidateLayerAreaLocked(top, LayerRectLocked(found, false));
  MarkScreenChanged();
  return previous ? previous->handle : nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = FindOrFail(table, window);
  if (!found) return nullptr;
  if (relation == GW_CHILD) return found->children.empty() ? nullptr : found->children.front()->handle;
  if (relation == GW_OWNER) return found->owner ? found->owner->handle : nullptr;
  // Siblings are the parent's children for a child window and all top-level windows otherwise,
  // front first in both cases. In A, B, C, the next of B is C, the one behind it, and the previous
  // is A; at either end the answer is null.
  const std::vector<Window*>& order = found->IsChild() ? found->parent->children : table.TopLevelsLocked();
  auto self = std::find(order.begin(), order.end(), found);
  switch (relation) {
    case GW_HWNDFIRST:
      return order.front()->handle;
    case GW_HWNDLAST:
      return order.back()->handle;
    case GW_HWNDNEXT:
      return self + 1 < order.end() ? (*(self + 1))->handle : nullptr;
    case GW_HWNDPREV:
      return self > order.begin() ? (*(self - 1))->handle : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// A window is not its own child, but descendants at every depth count. Unknown handles simply give
// FALSE and leave the last error alone.
BOOL IsChild(HWND parent, HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* ancestor = table.FindLocked(parent);
  Window* found = table.FindLocked(window);
  return ancestor && found && found != ancestor && IsSelfOrAncestorLocked(ancestor, found) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND parent, int id) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = FindOrFail(table, parent);
  if (!found) return nullptr;
  // Looks at direct children only, front to back, so when two controls share an id the front one
  // is returned.
  for (Window* child : found->children)
    if (child->id == id) return child->handle;
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = FindOrFail(table, window);
  // A result of 0 can mean an unknown handle, a top-level window or a control whose id is 0; only
  // the first sets the last error.
  return found && found->IsChild() ? static_cast<int>(found->id) : 0;
}

HWND GetDesktopWindow() { return nullptr; }

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  DWORD thread = ThreadOfWindow(window);
  // The table holds this process's windows only, so a known thread implies our own process id. For
  // an unknown window the caller's variable is left as it was.
  if (thread && processId) *processId = static_cast<DWORD>(::getpid());
  if (!thread) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return thread;
}

// Walks the top-level windows from the front, so among several matches the frontmost wins. A null
// class or title matches everything; windows of other processes are tried only when none here
// fits, after the lock has been released.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    for (Window* top : table.TopLevelsLocked()) {
      // A class can be given as a small integer atom in place of a pointer, and then it must not
      // be read as a string. Names are compared ignoring case, whereas the title below has to
      // match exactly.
      if (className && (IS_INTRESOURCE(className) ? top->windowClass->atom != reinterpret_cast<UINT_PTR>(className)
                                                  : !SameNameIgnoringCase(top->windowClass->name, WideView(className))))
        continue;
      if (windowName && top->text != WideView(windowName)) continue;
      return top->handle;
    }
  }
  return remote::FindForeign(className, windowName);
}
