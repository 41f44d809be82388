// Following the held state of hardware buttons recorded in the device registry:
// one watcher thread per process polls the records and turns each change into a
// key press or release of the display.
#include "hardware_keys/button_state_mirror.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/display.h"
#include "platform/hardware_keys.h"
#include "platform/windows.h"

namespace quorix::hardware_keys {
namespace {

// Often enough that a release shortly before a launcher's decision is seen.
constexpr std::chrono::milliseconds kPollPeriod{20};

void Deliver(BYTE virtualKey, bool down) {
  InputEvent event;
  event.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  event.key = virtualKey;
  ActiveDisplay().Inject(event);
}

class ButtonStateMirror {
 public:
  static ButtonStateMirror& Instance() {
    static ButtonStateMirror mirror;
    return mirror;
  }

  void Follow(BYTE virtualKey) {
    std::lock_guard lock(mutex_);
    if (followed_.contains(virtualKey)) return;
    // The first state is delivered before the caller goes on, so that a button
    // held when the program starts is down from its first question on.
    const bool down = IsHardwareButtonRecordedDown(virtualKey);
    followed_[virtualKey] = down;
    if (down) Deliver(virtualKey, true);
    if (!watcher_.joinable()) watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
  }

 private:
  // The window system and the display are set up here, before the watcher
  // exists, so that they outlive it (statics end in reverse order).
  ButtonStateMirror() { EnsureWindowSystem(); }

  void Watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait_for(lock, stop, kPollPeriod, [] { return false; });
      if (stop.stop_requested()) return;
      for (auto& [key, down] : followed_) {
        const bool now = IsHardwareButtonRecordedDown(key);
        if (now != down) {
          down = now;
          Deliver(key, now);
        }
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::map<BYTE, bool> followed_;
  std::jthread watcher_;  // last: stopped and joined before the rest goes
};

}  // namespace

void FollowRecordedButtonState(BYTE virtualKey) { ButtonStateMirror::Instance().Follow(virtualKey); }

}  // namespace quorix::hardware_keys
