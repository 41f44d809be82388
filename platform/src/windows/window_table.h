// All windows of the process, the top-level z-order and the input state
// (active, focus, foreground, capture), under one lock. Window procedures are
// never called while the lock is held: operations read and change state under
// the lock, let it go, then send their messages, and look the handle up again
// afterwards (a procedure may have destroyed the window meanwhile).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "windows/window.h"

namespace quorix::windows {

class WindowTable {
 public:
  static WindowTable& Instance();

  [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

  // ---- under the lock ----
  Window* FindLocked(HWND handle) const;
  HWND AddLocked(std::unique_ptr<Window> window);
  // Unlinks the window from the tree and the z-order and forgets its handle.
  std::unique_ptr<Window> RemoveLocked(HWND handle);
  // Whether the thread owns any window: a thread without windows (a search
  // thread) has nothing to paint, compose or take input for, and never walks
  // the tree of another thread's windows.
  bool ThreadHasWindowsLocked(DWORD thread) const;
  // Top-level windows, front first (topmost ones ahead of the others).
  const std::vector<Window*>& TopLevelsLocked() const { return topLevels_; }
  // Moves a window to the front (or back) of its siblings' z-order.
  void RaiseLocked(Window* window, bool toBack);
  void LinkChildLocked(Window* parent, Window* child);
  void UnlinkLocked(Window* window);
  // How many windows have been removed so far: an answer about a handle looked
  // up before the latest removal may be stale, one looked up since is current
  // (handle values are never reused, and a window never changes its thread).
  std::uint64_t Removals() const { return removals_.load(std::memory_order_acquire); }

  // Input state (handles; null when none).
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND foreground = nullptr;
  HWND capture = nullptr;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows_;
  std::vector<Window*> topLevels_;
  std::unordered_map<DWORD, int> windowsOfThread_;
  std::uintptr_t nextHandle_ = 0x100000;
  std::atomic<std::uint64_t> removals_{0};
};

// ---- small queries that take the lock themselves ----
bool IsLiveWindow(HWND handle);
DWORD ThreadOfWindow(HWND handle);  // 0 for an unknown handle
WNDPROC ProcedureOf(HWND handle);
HWND TopLevelOf(HWND handle);       // the window itself when it is top-level
bool IsTopLevel(HWND handle);

// ---- geometry under the lock ----
// The window's top-left corner and its client area's in screen coordinates.
POINT WindowOriginLocked(const Window* window);
POINT ClientOriginLocked(const Window* window);
// The top-level ancestor (the window itself when it is top-level).
Window* TopLevelLocked(Window* window);
// Whether the window and all its ancestors are visible.
bool ShownLocked(const Window* window);
// Whether `ancestor` is `window` or one of its ancestors.
bool IsSelfOrAncestorLocked(const Window* ancestor, const Window* window);

}  // namespace quorix::windows
