// The demo program: one window with drawn text that reacts to taps and typing,
// on the interactive display (a desktop window) or headless.
//
//   quorix-demo                      opens the device screen in a window
//   quorix-demo --snapshot FILE.png  headless: taps twice, types, writes the screen
#include <string>

#include "demo_window.h"
#include "platform/display.h"
#include "platform/screen.h"

namespace {

constexpr std::u16string_view kSnapshotOption = u"--snapshot ";

int Snapshot(HINSTANCE instance, const std::string& file) {
  quorix::UseHeadlessDisplay();
  if (!demo::DemoWindow::Register(instance) || !demo::DemoWindow::Create(instance)) return 1;
  quorix::PumpMessagesUntilIdle();
  const quorix::ScreenMetrics& screen = quorix::DeviceScreenMetrics();
  quorix::SyntheticTap(POINT{screen.width / 3, screen.height * 2 / 3});
  quorix::SyntheticTap(POINT{screen.width * 2 / 3, screen.height * 3 / 4});
  quorix::SyntheticCharacters(u"Hello, handheld");
  quorix::PumpMessagesUntilIdle();
  return quorix::SaveScreenSnapshot(file) ? 0 : 1;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  WideStringView arguments = WideView(commandLine);
  if (arguments.starts_with(kSnapshotOption))
    return Snapshot(instance, WideToUtf8(arguments.substr(kSnapshotOption.size())));
  if (!demo::DemoWindow::Register(instance) || !demo::DemoWindow::Create(instance)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
