// Synthetic input for tests and headless runs: it enters through the display's
// Inject, the same path as real input; and running a thread's messages until
// nothing is left.
#include <algorithm>
#include <chrono>

#include "platform/display.h"
#include "platform/windows.h"
#include "windows/screen_composer.h"

namespace quorix {
namespace {

// Turns test gestures into input events for the active display and drains the calling thread's
// message queue. A gesture is a series of single events injected in order, such as a stylus down
// followed by an up at the same point. Injecting does not dispatch messages; PumpMessagesUntilIdle
// does that and then composes the screen.
void Inject(InputEvent::Kind kind, POINT point = {}, UINT key = 0, WCHAR character = 0) {
  EnsureWindowSystem();
  InputEvent event;
  event.kind = kind;
  event.point = point;
  event.key = key;
  event.character = character;
  ActiveDisplay().Inject(event);
}

}  // namespace

void SyntheticTap(POINT point) {
  Inject(InputEvent::Kind::StylusDown, point);
  Inject(InputEvent::Kind::StylusUp, point);
}

void SyntheticDrag(POINT from, POINT to, int steps) {
  // At least one step is made, which also keeps the division below from dividing by zero.
  steps = std::max(1, steps);
  Inject(InputEvent::Kind::StylusDown, from);
  for (int step = 1; step <= steps; ++step) {
    // Each point is worked out from the start, so rounding does not add up: x from 0 to 10 in 3
    // steps gives 3, 6 and 10, and the last move lands exactly on the target.
    POINT at{from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps};
    Inject(InputEvent::Kind::StylusMove, at);
  }
  Inject(InputEvent::Kind::StylusUp, to);
}

void SyntheticKeyDown(UINT virtualKey) { Inject(InputEvent::Kind::KeyDown, {}, virtualKey); }

void SyntheticKeyUp(UINT virtualKey) { Inject(InputEvent::Kind::KeyUp, {}, virtualKey); }

void SyntheticKeyPress(UINT virtualKey) {
  SyntheticKeyDown(virtualKey);
  SyntheticKeyUp(virtualKey);
}

void SyntheticCharacters(WideStringView text) {
  for (WCHAR character : text) Inject(InputEvent::Kind::Character, {}, 0, character);
}

void SyntheticCloseRequest() { Inject(InputEvent::Kind::CloseRequest); }

void SyntheticWheel(POINT point, int notches) {
  InputEvent event;
  event.kind = InputEvent::Kind::Wheel;
  event.point = point;
  // Two notches give 240, and minus one gives -120.
  event.wheel = notches * WHEEL_DELTA;
  ActiveDisplay().Inject(event);
}

bool PumpMessagesUntilIdle(double* longestStepMs) {
  EnsureWindowSystem();
  using Clock = std::chrono::steady_clock;
  // Times one step for the caller that asked.
  const auto timed = [longestStepMs](auto&& step) {
    if (!longestStepMs) return step();
    const Clock::time_point start = Clock::now();
    step();
    *longestStepMs = std::max(*longestStepMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The peek has already removed WM_QUIT, so it is posted again with the same exit code for
      // the caller's own message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      timed([] { windows::ComposeIfChanged(); });
      return false;
    }
    timed([&] {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    });
  }
  // Composing waits until the queue is empty, so the painting of all the messages handled here
  // goes into one frame.
  timed([] { windows::ComposeIfChanged(); });
  return true;
}

}  // namespace quorix
