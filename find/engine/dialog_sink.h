// DialogSink: where the engine's window messages go (WM_FIND_START_FAILED,
// WM_FIND_COMPLETE and WM_FIND_RESULT). In the program it is the find dialog's
// window, reached with PostMessageW; any other receiver (a test's queue) can
// stand in. Posts come from the coordinator and from every worker thread, so an
// implementation must accept concurrent calls.
#pragma once

#include <memory>

#include "platform/types.h"

class DialogSink {
 public:
  virtual ~DialogSink() = default;
  // Queues one message; false when it could not be queued (the receiver is gone).
  virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) const = 0;
};

// The dialog window as receiver.
std::unique_ptr<DialogSink> MakeDialogWindowSink(HWND dialog);
