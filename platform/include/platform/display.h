// The display backends that show the device screen and bring input in, behind
// one interface: interactive (an SDL2 window: mouse as stylus, keyboard keys
// and text input, F1-F6 as the hardware buttons 1-6, F7 as the action key) and
// headless (the screen only in memory). Every input, real or synthetic, enters
// through DisplayBackend::Inject and reaches the windows the same way.
//
// Choice, on first use: QUORIX_DISPLAY=headless or =sdl when set; else
// interactive when $DISPLAY or $WAYLAND_DISPLAY is set and a window can be
// opened; else headless. A test calls UseHeadlessDisplay() first.
//
// Example (a test): tap a button and look at the result.
//   quorix::UseHeadlessDisplay();
//   ... create windows ...
//   quorix::SyntheticTap(POINT{40, 60});
//   quorix::PumpMessagesUntilIdle();
//   EXPECT_EQ(quorix::ScreenPixel(40, 60), RGB(0, 0, 0));
//   quorix::SaveScreenSnapshot("/tmp/screen.png");
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix {

struct InputEvent {
  enum class Kind { StylusDown, StylusMove, StylusUp, KeyDown, KeyUp, Character, CloseRequest, Wheel };
  Kind kind = Kind::StylusMove;
  POINT point{0, 0};       // stylus and wheel events: screen coordinates
  int wheel = 0;           // wheel events: the turn, WHEEL_DELTA a notch, away from the user positive
  UINT key = 0;            // key events: the virtual key
  WCHAR character = 0;     // character events
};

// Where input goes: the windows area implements it.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // Called on any thread.
  virtual void Deliver(const InputEvent& event) = 0;
};

// One finished frame of the device screen: 32-bit pixels 0x00RRGGBB, row by row.
struct FrameView {
  const std::uint32_t* pixels;
  int width;
  int height;
  int stride;  // in pixels
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // A short name for messages ("headless", "sdl").
  virtual const char* Name() const = 0;
  // Shows a frame; called on the thread that composes it, may return before it is shown.
  virtual void Present(const FrameView& frame) = 0;
  // Brings the display in front of the user's other windows (a foreground request).
  virtual void Raise() = 0;
  // The title of the foreground window, for a backend whose window has a title
  // bar of its own.
  virtual void ShowTitle(WideStringView) {}

  // The one entry of input into the layer.
  void Inject(const InputEvent& event) {
    if (InputSink* sink = sink_.load()) sink->Deliver(event);
  }
  void ConnectInput(InputSink* sink) { sink_.store(sink); }

 private:
  std::atomic<InputSink*> sink_{nullptr};
};

// Asks for the headless backend; effective when called before the display is
// first used. For tests and for running without a display.
void UseHeadlessDisplay();
// The display of this process, chosen on first use (see above).
DisplayBackend& ActiveDisplay();

// ---- synthetic input: through ActiveDisplay().Inject, like real input ----
void SyntheticTap(POINT point);
// Stylus down at from, `steps` moves on the straight line, up at to.
void SyntheticDrag(POINT from, POINT to, int steps);
void SyntheticKeyDown(UINT virtualKey);
void SyntheticKeyUp(UINT virtualKey);
// Down and up.
void SyntheticKeyPress(UINT virtualKey);
// Characters as the input panel sends them (one character message each).
void SyntheticCharacters(WideStringView text);
// The request to close the program, as a window's close button makes it.
void SyntheticCloseRequest();
// A turn of the mouse wheel over `point` by `notches` (up positive).
void SyntheticWheel(POINT point, int notches);

// Runs the calling thread's messages (posted, input, paint, due timers) until
// none is left, then composes and presents the screen. Returns false when a
// quit message was taken (it is posted again for the caller's loop). With
// longestStepMs, raises it to the longest that one message, or the composing,
// took: the longest the thread could not have taken input.
bool PumpMessagesUntilIdle(double* longestStepMs = nullptr);

// ---- the composed screen ----
// The colour of one pixel of the last composed frame (CLR_INVALID outside).
COLORREF ScreenPixel(int x, int y);
// Writes the last composed frame as a PNG file.
bool SaveScreenSnapshot(const std::filesystem::path& file);

}  // namespace quorix
