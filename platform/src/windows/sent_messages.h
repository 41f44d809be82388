// Messages sent to a window of another thread: the sending thread waits while
// the window's thread runs the procedure the next time it looks for messages.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/windows.h"

namespace quorix::windows {

class SentMessages {
 public:
  static SentMessages& Instance();

  // The procedure's result, or nothing when the window's thread did not run it
  // within timeoutMs (INFINITE: no limit) or the window is gone.
  std::optional<LRESULT> SendAndWait(DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     DWORD timeoutMs);
  // Runs the messages sent to the calling thread; true when it ran any.
  bool RunPending(DWORD thread);

 private:
  struct Pending;
  std::mutex mutex_;
  std::unordered_map<DWORD, std::deque<std::shared_ptr<Pending>>> queues_;
};

}  // namespace quorix::windows
