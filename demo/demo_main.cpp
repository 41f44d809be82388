// The demo program: one window with drawn text that reacts to taps and typing,
// on the interactive display (a desktop window) or headless.
//
//   quorix-demo                      opens the device screen in a window
//   quorix-demo --snapshot FILE.png  headless: taps twice, types, writes the screen
#include <cstdio>
#include <string>

#include "demo_window.h"
#include "platform/display.h"
#include "platform/screen.h"

namespace {

constexpr std::u16string_view kSnapshotOption = u"--snapshot ";

constexpr char kUsage[] =
    "usage: quorix-demo [--snapshot FILE.png]\n"
    "The platform layer's demo: one window with drawn text that reacts to taps and\n"
    "typing, on the device screen in a desktop window. With --snapshot it runs on the\n"
    "headless screen instead, taps twice, types and writes the screen to FILE.png.\n";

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
  if (arguments == u"--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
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
