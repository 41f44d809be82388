// What the shell's own tappable windows (menu bar, input panel, done button,
// menu popup) share: their one-time class registration, and for the first three
// the answers to painting, the stylus going down and up, and losing the stylus.
//
// A tappable window's state has a `pressed` member and a `kReleased` value for
// it; the state's own file provides Paint, OnStylusDown and OnStylusUp for it,
// found by argument-dependent lookup.
#pragma once

#include <optional>

#include "platform/windows.h"
#include "shell/menu_layout.h"

namespace quorix::shell {

// Registers a class of the shell's own windows. Call it once per class, e.g.
// from a function-local static.
inline bool RegisterShellWindowClass(LPCWSTR name, WNDPROC procedure) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass) != 0;
}

// Shows what is held down; redraws only on a change.
template <typename State, typename Pressed>
void SetPressed(HWND window, State& state, Pressed pressed) {
  if (state.pressed == pressed) return;
  state.pressed = pressed;
  InvalidateRect(window, nullptr, FALSE);
}

// The answer to one of the shared messages, or nothing for the others and
// while the window has no state yet.
template <typename State>
std::optional<LRESULT> HandleTapMessage(HWND window, UINT message, LPARAM lParam, State* state) {
  if (!state) return std::nullopt;
  switch (message) {
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnStylusDown(window, *state, MousePoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnStylusUp(window, *state, MousePoint(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window) SetPressed(window, *state, State::kReleased);
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace quorix::shell
