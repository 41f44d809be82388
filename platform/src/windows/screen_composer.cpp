// Composing the device screen from the windows (see screen_composer.h).
#include "windows/screen_composer.h"

#include <atomic>
#include <vector>

#include "screen/device_screen.h"
#include "windows/cursors.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// A single dirty flag joins the code that changes windows to the code that draws the screen.
// However many changes are marked between two calls of ComposeIfChanged, they cost one frame. It
// starts true, so the first call composes without waiting for a change.
std::atomic<bool> changed{true};

}  // namespace

void MarkScreenChanged() { changed.store(true); }

void ComposeIfChanged() {
  // The exchange clears the flag before the windows are read, so a change marked during composing
  // stays set for the next call.
  if (!changed.exchange(false)) return;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  std::vector<screen::ScreenLayer> layers;
  const std::vector<Window*>& tops = table.TopLevelsLocked();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* top = *it;
    if (top->Visible() && top->layer) layers.push_back(screen::ScreenLayer{top->layer.get(), top->rect});
  }
  Window* foreground = table.FindLocked(table.foreground);
  WideString title = foreground ? foreground->text : WideString();
  screen::ScreenContent content;
  content.layers = layers;
  content.title = title;
  content.waiting = WaitCursorShown();
  // The layers are raw pointers into the windows, so the table's lock is still held during this
  // call.
  screen::DeviceScreen::Instance().Compose(content);
}

}  // namespace quorix::windows
