// Per-window state of the shell's own window classes, kept by handle for the
// window's lifetime (dropped at WM_NCDESTROY). The state is only used on the
// window's own thread; the lock protects the table.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/windows.h"

namespace quorix::shell {

template <typename State>
class WindowStates {
 public:
  void Put(HWND window, std::unique_ptr<State> state) {
    std::lock_guard lock(mutex_);
    states_[window] = std::move(state);
  }
  State* Find(HWND window) {
    std::lock_guard lock(mutex_);
    auto found = states_.find(window);
    return found == states_.end() ? nullptr : found->second.get();
  }
  // Removes the state, handing it to the caller so it dies outside the lock.
  std::unique_ptr<State> Take(HWND window) {
    std::lock_guard lock(mutex_);
    auto found = states_.find(window);
    if (found == states_.end()) return nullptr;
    std::unique_ptr<State> state = std::move(found->second);
    states_.erase(found);
    return state;
  }
  // The first window whose state satisfies `match`, or null.
  template <typename Match>
  HWND FindWindowWhere(Match match) {
    std::lock_guard lock(mutex_);
    for (const auto& [window, state] : states_)
      if (state && match(*state)) return window;
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::map<HWND, std::unique_ptr<State>> states_;
};

}  // namespace quorix::shell
