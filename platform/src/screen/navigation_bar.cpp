// The navigation bar across the top of the device screen: the handheld's blue
// bar with the foreground window's title in white.
#include "gdi/font_catalog.h"
#include "gdi/text_layout.h"
#include "platform/screen.h"
#include "screen/device_screen.h"

namespace quorix::screen {

constexpr COLORREF kBarColor = RGB(0x00, 0x30, 0x98);
constexpr COLORREF kTitleColor = RGB(0xFF, 0xFF, 0xFF);
constexpr int kTitleIndent = 6;

void DrawNavigationBar(cairo_t* frame, WideStringView title) {
  RECT bar = NavigationBarRect();
  gdi::ContextSave guard(frame);
  gdi::SetSourceColor(frame, kBarColor);
  cairo_rectangle(frame, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
  cairo_fill_preserve(frame);
  cairo_clip(frame);
  if (title.empty()) return;
  LOGFONTW description = gdi::DefaultFontDescription(true);
  description.lfHeight = -ScaleToScreen(12);
  std::shared_ptr<gdi::FontObject> font = gdi::MakeFont(description);
  gdi::TextLayout layout(*font, title);
  int y = bar.top + (bar.bottom - bar.top - layout.Size().cy) / 2;
  layout.Draw(frame, bar.left + ScaleToScreen(kTitleIndent), y, kTitleColor);
}

}  // namespace quorix::screen
