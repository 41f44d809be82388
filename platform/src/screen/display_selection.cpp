// Choosing the display backend of the process (see platform/display.h): by
// setting, else the interactive one when it can open, else headless.
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "display_factories.h"

namespace quorix {
namespace {

std::mutex& ChoiceMutex() {
  static std::mutex mutex;
  return mutex;
}
bool headlessRequested = false;
std::unique_ptr<DisplayBackend>& Chosen() {
  static std::unique_ptr<DisplayBackend> chosen;
  return chosen;
}

std::unique_ptr<DisplayBackend> Choose() {
  const char* setting = std::getenv("QUORIX_DISPLAY");
  std::string_view wanted = setting ? setting : "";
  if (headlessRequested || wanted == "headless") return display::MakeHeadlessBackend();
  if (std::unique_ptr<DisplayBackend> interactive = display::MakeSdlBackend()) return interactive;
  return display::MakeHeadlessBackend();
}

}  // namespace

void UseHeadlessDisplay() {
  std::lock_guard lock(ChoiceMutex());
  headlessRequested = true;
}

DisplayBackend& ActiveDisplay() {
  std::lock_guard lock(ChoiceMutex());
  if (!Chosen()) Chosen() = Choose();
  return *Chosen();
}

}  // namespace quorix
