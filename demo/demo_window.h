// The demo's one window: a heading drawn with the layer's fonts, the marks of
// the user's taps (from an image list embedded in the program), a count of the
// taps and the characters typed. Its procedure decodes each message once and
// calls a typed member.
#pragma once

#include <vector>

#include "platform/image_list.h"
#include "platform/wide_string.h"
#include "platform/windows.h"

namespace demo {

class DemoWindow {
 public:
  static constexpr const char16_t* kClassName = u"QuorixDemoWindow";

  static bool Register(HINSTANCE instance);
  // Creates the window at its default place (the work area); null on failure.
  static HWND Create(HINSTANCE instance);

 private:
  explicit DemoWindow(HWND window);
  ~DemoWindow();
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void OnPaint(HDC dc, const RECT& client);
  void OnTap(POINT point);
  void OnCharacter(WCHAR character);
  void OnKey(UINT key);

  HWND window_;
  HINSTANCE instance_ = nullptr;
  HFONT headingFont_ = nullptr;
  HFONT bodyFont_ = nullptr;
  HIMAGELIST marks_ = nullptr;
  std::vector<POINT> taps_;
  WideString typed_;
};

}  // namespace demo
