// The item viewer: a full-screen modal dialog on the device screen, above the
// window that opened it, showing an item's title and labelled lines in the
// look the display options give (font face and size, background, text and
// label colours). Long items scroll (arrow and page keys, or dragging with the
// stylus). The done button, Enter or Escape close it.
//
// The text control inside (class ItemViewClass, id ItemViewControlId) carries
// the whole content as its window text, so that a test can read what is shown.
//
// Example:
//   ShowItemViewer(parent, *ReadContactContent(id), LookFromDisplayOptions(kept));
#pragma once

#include "item_content.h"
#include "platform/types.h"
#include "platform/wide_string.h"

inline constexpr LPCWSTR ItemViewClass = u"QuorixItemView";
inline constexpr int ItemViewControlId = 100;

struct ViewerLook {
  WideString face = u"Tahoma";
  int pointSize = 8;
  COLORREF background = 0xFFFFFF;
  COLORREF text = 0x000000;
  COLORREF label = 0x800000;
};

// The look of a display-options record (188 bytes); the defaults above for
// null or for fields that cannot be used (an empty face, a size outside 4 to 36).
ViewerLook LookFromDisplayOptions(const BYTE* record);
// The look of a note-options record (156 bytes), which an alarm note is opened
// with alone: its face and size, the default colours.
ViewerLook LookFromNoteOptions(const BYTE* record);

// Runs the viewer until it is closed; returns 0, or -1 when it cannot be made.
int ShowItemViewer(HWND parent, const ItemContent& content, const ViewerLook& look);
