// The window table, the z-order and the tree geometry helpers (see window_table.h).
#include "windows/window_table.h"

#include <algorithm>

#include "base/kept_answer.h"

namespace quorix::windows {

WindowTable& WindowTable::Instance() {
  // Never destroyed: threads still running at exit (search threads ending
  // while the process goes) keep asking their queues, which ask the table.
  static WindowTable* table = new WindowTable;
  return *table;
}

bool WindowTable::ThreadHasWindowsLocked(DWORD thread) const {
  auto found = windowsOfThread_.find(thread);
  return found != windowsOfThread_.end() && found->second > 0;
}

// The pointer is only good while the lock is held; afterwards another thread may remove the
// window. A null handle finds nothing, since handles are numbered from 0x100000.
Window* WindowTable::FindLocked(HWND handle) const {
  auto found = windows_.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == windows_.end() ? nullptr : found->second.get();
}

HWND WindowTable::AddLocked(std::unique_ptr<Window> window) {
  std::uintptr_t value = nextHandle_;
  nextHandle_ += 4;  // the lowest bits stay free: callers may set bit 0 (foreground with owned windows)
  window->handle = reinterpret_cast<HWND>(value);
  Window* added = window.get();
  ++windowsOfThread_[added->threadId];
  windows_.emplace(value, std::move(window));
  if (added->IsChild()) {
    LinkChildLocked(added->parent, added);
  } else {
    // A new top-level window goes in front of the others of its layer.
    auto position = std::find_if(topLevels_.begin(), topLevels_.end(), [&](Window* other) {
      return (other->exStyle & WS_EX_TOPMOST) <= (added->exStyle & WS_EX_TOPMOST);
    });
    topLevels_.insert(position, added);
  }
  return added->handle;
}

void WindowTable::LinkChildLocked(Window* parent, Window* child) {
  // Children created later lie behind the earlier ones: dialog controls keep
  // their template order from front to back.
  child->parent = parent;
  parent->children.push_back(child);
}

// Only takes the window out of its list; its parent pointer stays as it was. A child whose parent
// was removed earlier is searched for among the top-level windows, where nothing matches and
// nothing changes.
void WindowTable::UnlinkLocked(Window* window) {
  if (window->parent && window->IsChild()) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  } else {
    topLevels_.erase(std::remove(topLevels_.begin(), topLevels_.end(), window), topLevels_.end());
  }
}

std::unique_ptr<Window> WindowTable::RemoveLocked(HWND handle) {
  auto found = windows_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == windows_.end()) return nullptr;
  std::unique_ptr<Window> window = std::move(found->second);
  windows_.erase(found);
  removals_.fetch_add(1, std::memory_order_acq_rel);
  if (auto owned = windowsOfThread_.find(window->threadId); owned != windowsOfThread_.end() && --owned->second <= 0)
    windowsOfThread_.erase(owned);
  UnlinkLocked(window.get());
  for (Window* child : window->children) child->parent = nullptr;
  for (auto& [value, other] : windows_)
    if (other->owner == window.get()) other->owner = nullptr;
  for (HWND* state : {&active, &focus, &foreground, &capture})
    if (*state == handle) *state = nullptr;
  return window;
}

// Takes the window out of its list and inserts it again at the right end. Children have a single
// layer; top-level windows stay within theirs, so a normal window is never raised above a topmost
// one: raising B in T, A, B, with T topmost, gives T, B, A.
void WindowTable::RaiseLocked(Window* window, bool toBack) {
  std::vector<Window*>& order = window->IsChild() ? window->parent->children : topLevels_;
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
  if (window->IsChild()) {
    order.insert(toBack ? order.end() : order.begin(), window);
    return;
  }
  bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
  if (!toBack) {
    auto position = topmost ? order.begin()
                            : std::find_if(order.begin(), order.end(),
                                           [](Window* other) { return !(other->exStyle & WS_EX_TOPMOST); });
    order.insert(position, window);
    // Owned windows stay in front of their owner.
    std::vector<Window*> owned;
    // Collected into a list of their own first, because each recursive call rearranges `order`.
    for (Window* other : order)
      if (other->owner == window) owned.push_back(other);
    // The rearmost is raised first, so the frontmost ends up in front again: owned windows P, Q
    // keep that order, where a forward pass would turn them into Q, P.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) RaiseLocked(*it, false);
    return;
  }
  {
    // The back of a topmost window is the end of the topmost layer, still ahead of the normal
    // windows.
    auto position = topmost ? std::find_if(order.begin(), order.end(),
                                           [](Window* other) { return !(other->exStyle & WS_EX_TOPMOST); })
                            : order.end();
    order.insert(position, window);
  }
}

bool IsLiveWindow(HWND handle) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  return table.FindLocked(handle) != nullptr;
}

DWORD ThreadOfWindow(HWND handle) {
  // A worker posts a find's rows to one window one after another, while the
  // window's own thread takes the table's lock for every row it inserts: each
  // thread keeps its last answer while no window has gone since.
  static thread_local KeptAnswer<HWND, DWORD> kept;
  WindowTable& table = WindowTable::Instance();
  const std::uint64_t removals = table.Removals();
  if (const DWORD* thread = kept.Find(handle, removals)) return *thread;
  auto lock = table.Lock();
  Window* window = table.FindLocked(handle);
  if (!window) return 0;
  kept.Keep(handle, removals, window->threadId);
  return window->threadId;
}

// The procedure is returned by value so that it can be called once the lock has been released.
WNDPROC ProcedureOf(HWND handle) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* window = table.FindLocked(handle);
  return window ? window->procedure : nullptr;
}

HWND TopLevelOf(HWND handle) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* window = table.FindLocked(handle);
  return window ? TopLevelLocked(window)->handle : nullptr;
}

bool IsTopLevel(HWND handle) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* window = table.FindLocked(handle);
  return window && !window->IsChild();
}

// Climbs the tree together with ClientOriginLocked, since a child's rect is relative to its
// parent's client area. With a top-level window at 100,100, its client area at 8,30 and a child at
// 10,20, the child starts at 118,150 on the screen. A child must still be linked to its parent.
POINT WindowOriginLocked(const Window* window) {
  if (!window->IsChild()) return POINT{window->rect.left, window->rect.top};
  POINT parent = ClientOriginLocked(window->parent);
  return POINT{parent.x + window->rect.left, parent.y + window->rect.top};
}

POINT ClientOriginLocked(const Window* window) {
  POINT origin = WindowOriginLocked(window);
  return POINT{origin.x + window->client.left, origin.y + window->client.top};
}

Window* TopLevelLocked(Window* window) {
  while (window->IsChild()) window = window->parent;
  return window;
}

// One hidden ancestor is enough to hide the window. Owners are not consulted, as the walk ends at
// the top-level window.
bool ShownLocked(const Window* window) {
  for (; window; window = window->IsChild() ? window->parent : nullptr)
    if (!window->Visible()) return false;
  return true;
}

// Follows parent links only, so an owner does not count as an ancestor. A null window gives false.
bool IsSelfOrAncestorLocked(const Window* ancestor, const Window* window) {
  for (; window; window = window->IsChild() ? window->parent : nullptr)
    if (window == ancestor) return true;
  return false;
}

}  // namespace quorix::windows
