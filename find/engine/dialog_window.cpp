// The engine's link to the window manager: the find dialog's window as the
// receiver of the engine's window messages, and the start of the engine for a
// dialog window. Nothing else in the engine knows about windows; this file is
// the library find_engine_window, which the find dialog links.
#include "find/engine/dialog_sink.h"
#include "find/engine/search_coordinator.h"
#include "platform/windows.h"

namespace {

class DialogWindowSink final : public DialogSink {
 public:
  explicit DialogWindowSink(HWND dialog) : dialog_(dialog) {}
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const override {
    return PostMessageW(dialog_, message, wParam, lParam) != FALSE;
  }

 private:
  HWND dialog_;
};

}  // namespace

std::unique_ptr<DialogSink> MakeDialogWindowSink(HWND dialog) { return std::make_unique<DialogWindowSink>(dialog); }

bool SearchCoordinator::Start(HWND dialog, StringLoader loadString) {
  EngineSetup setup;
  setup.dialog = MakeDialogWindowSink(dialog);
  setup.loadString = std::move(loadString);
  return Start(std::move(setup));
}
