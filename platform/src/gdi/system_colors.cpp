// The handheld's colour scheme: white windows, grey buttons, navy highlight.
#include "gdi/system_colors.h"

#include "platform/gdi.h"

namespace quorix::gdi {
namespace {

constexpr COLORREF kScheme[kSystemColorCount] = {
    RGB(0xC0, 0xC0, 0xC0),  // scroll bar
    RGB(0x00, 0x80, 0x80),  // background
    RGB(0x00, 0x00, 0x80),  // active caption
    RGB(0x80, 0x80, 0x80),  // inactive caption
    RGB(0xFF, 0xFF, 0xFF),  // menu
    RGB(0xFF, 0xFF, 0xFF),  // window
    RGB(0x00, 0x00, 0x00),  // window frame
    RGB(0x00, 0x00, 0x00),  // menu text
    RGB(0x00, 0x00, 0x00),  // window text
    RGB(0xFF, 0xFF, 0xFF),  // caption text
    RGB(0xC0, 0xC0, 0xC0),  // active border
    RGB(0xC0, 0xC0, 0xC0),  // inactive border
    RGB(0x80, 0x80, 0x80),  // application workspace
    RGB(0x00, 0x00, 0x80),  // highlight
    RGB(0xFF, 0xFF, 0xFF),  // highlight text
    RGB(0xC0, 0xC0, 0xC0),  // button face
    RGB(0x80, 0x80, 0x80),  // button shadow
    RGB(0x80, 0x80, 0x80),  // grey text
    RGB(0x00, 0x00, 0x00),  // button text
    RGB(0xC0, 0xC0, 0xC0),  // inactive caption text
    RGB(0xFF, 0xFF, 0xFF),  // button highlight
    RGB(0x00, 0x00, 0x00),  // 3D dark shadow
    RGB(0xE0, 0xE0, 0xE0),  // 3D light
    RGB(0x00, 0x00, 0x00),  // tooltip text
    RGB(0xFF, 0xFF, 0xE1),  // tooltip background
    RGB(0xFF, 0xFF, 0xFF),  // static background
    RGB(0x00, 0x00, 0x00),  // static text
};

}  // namespace

int PlainSystemColorIndex(int index) {
  int plain = index & ~SYS_COLOR_INDEX_FLAG;
  return plain >= 0 && plain < kSystemColorCount ? plain : -1;
}

std::optional<COLORREF> SystemColor(int index) {
  int plain = PlainSystemColorIndex(index);
  if (plain < 0) return std::nullopt;
  return kScheme[plain];
}

}  // namespace quorix::gdi
