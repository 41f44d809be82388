// Where all input enters the window system: the display backends (real input
// and synthetic input alike) deliver input events here; the thread that owns
// the target window turns each into its message when it looks for messages.
// Stylus input goes to the capture window or the window under the point (a
// tap activates its top-level window), keys and characters to the focus.
#pragma once

#include <deque>
#include <mutex>

#include "platform/display.h"
#include "platform/windows.h"

namespace quorix::windows {

class InputRouter final : public InputSink {
 public:
  static InputRouter& Instance();

  void Deliver(const InputEvent& event) override;

  // The next input message of the calling thread, if it passes filter and range.
  bool Take(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg);

 private:
  struct Routed {
    HWND window = nullptr;
    DWORD thread = 0;
    bool drop = false;  // nobody takes it (no window, or a disabled one)
    MSG msg{};
  };
  Routed Route(const InputEvent& event);
  void AfterTaken(const InputEvent& event, const Routed& routed);

  std::mutex mutex_;
  std::deque<InputEvent> events_;
  bool stylusDown_ = false;
  // For double taps.
  HWND lastTapWindow_ = nullptr;
  DWORD lastTapTime_ = 0;
  POINT lastTapPoint_{0, 0};
};

}  // namespace quorix::windows
