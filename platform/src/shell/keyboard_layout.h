// The input panel's small keyboard: which keys it has and where they sit.
// Three rows of letters (the last with shift and enter at its ends, the middle
// one ending in backspace) above a space bar; every key takes its share of its
// row, so the keys fill the panel at any size.
#pragma once

#include <vector>

#include "platform/wide_string.h"
#include "platform/windows.h"

namespace quorix::shell {

enum class PanelKeyKind { Letter, Shift, Backspace, Enter, Space };

struct PanelKey {
  PanelKeyKind kind;
  char16_t letter;  // lower case; letters only
  RECT rect;        // client coordinates of the panel
};

// The keys of a panel `size` big, row by row, left to right.
std::vector<PanelKey> KeyboardLayout(SIZE size);
// The index of the key under `point`, or -1.
int KeyAt(const std::vector<PanelKey>& keys, POINT point);
// The virtual key a key sends (VK_SHIFT for shift).
UINT VirtualKeyOf(const PanelKey& key);
// What the key shows; letters in capitals while shift is latched.
WideString LabelOf(const PanelKey& key, bool shifted);

}  // namespace quorix::shell
