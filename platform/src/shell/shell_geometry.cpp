// The shell's layout on the device screen (see shell_geometry.h).
#include "shell/shell_geometry.h"

#include "platform/screen.h"

namespace quorix::shell {
namespace {

// Derives each rectangle from the screen edge or from a neighboring piece, so a changed length
// moves whatever rests on it. The input panel and the free desktop both build on MenuBarRect, and
// the done button on the navigation bar.
constexpr int kMenuBarHeight = 26;
constexpr int kInputPanelHeight = 80;
constexpr int kInputPanelButtonWidth = 28;
constexpr int kDoneButtonWidth = 32;

}  // namespace

RECT MenuBarRect() {
  const ScreenMetrics& screen = DeviceScreenMetrics();
  return RECT{0, screen.height - ScaleToScreen(kMenuBarHeight), screen.width, screen.height};
}

RECT InputPanelButtonRect(int barWidth, int height) {
  return RECT{barWidth - ScaleToScreen(kInputPanelButtonWidth), 0, barWidth, height};
}

RECT DoneButtonRect() {
  RECT bar = NavigationBarRect();
  return RECT{bar.right - ScaleToScreen(kDoneButtonWidth), bar.top, bar.right, bar.bottom};
}

RECT InputPanelRect() {
  // With unscaled lengths on a screen 320 tall, the bar starts at 294 and the panel spans 214 to
  // 294.
  RECT bar = MenuBarRect();
  return RECT{bar.left, bar.top - ScaleToScreen(kInputPanelHeight), bar.right, bar.top};
}

RECT VisibleDesktop(bool panelUp) {
  RECT area = WorkArea();
  area.bottom = panelUp ? InputPanelRect().top : MenuBarRect().top;
  return area;
}

}  // namespace quorix::shell
