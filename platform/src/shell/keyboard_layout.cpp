// The input panel's keyboard layout (see keyboard_layout.h).
#include "shell/keyboard_layout.h"

namespace quorix::shell {
namespace {

// A key of a row and its width in quarters of a letter key.
struct RowKey {
  PanelKeyKind kind;
  char16_t letter;
  int quarters;
};

// The widths in each row must add up to this, or the row falls short of the panel's right edge or
// runs past it. The bottom row has 6 + 7 * 4 + 6 = 40.
constexpr int kRowQuarters = 40;  // ten letter keys
// Must match the number of rows that Rows returns, since KeyboardLayout indexes them by it.
constexpr int kRows = 4;

std::vector<RowKey> Letters(std::u16string_view letters) {
  std::vector<RowKey> keys;
  for (char16_t letter : letters) keys.push_back(RowKey{PanelKeyKind::Letter, letter, 4});
  return keys;
}

std::vector<std::vector<RowKey>> Rows() {
  std::vector<RowKey> middle = Letters(u"asdfghjkl");
  middle.push_back(RowKey{PanelKeyKind::Backspace, 0, 4});
  std::vector<RowKey> bottom{RowKey{PanelKeyKind::Shift, 0, 6}};
  for (const RowKey& key : Letters(u"zxcvbnm")) bottom.push_back(key);
  bottom.push_back(RowKey{PanelKeyKind::Enter, 0, 6});
  return {Letters(u"qwertyuiop"), middle, bottom, {RowKey{PanelKeyKind::Space, 0, kRowQuarters}}};
}

}  // namespace

std::vector<PanelKey> KeyboardLayout(SIZE size) {
  std::vector<PanelKey> keys;
  std::vector<std::vector<RowKey>> rows = Rows();
  for (int row = 0; row < kRows; ++row) {
    // Multiplying before dividing makes each row's bottom the next row's top, with no pixels lost:
    // a height of 90 gives edges at 0, 22, 45, 67 and 90.
    int top = static_cast<int>(size.cy) * row / kRows;
    int bottom = static_cast<int>(size.cy) * (row + 1) / kRows;
    int quarters = 0;
    for (const RowKey& key : rows[static_cast<std::size_t>(row)]) {
      int left = static_cast<int>(size.cx) * quarters / kRowQuarters;
      quarters += key.quarters;
      // The running sum keeps rounding from piling up: at a width of 245 the first two letters end
      // at 24 and 49, and the tenth at 245.
      int right = static_cast<int>(size.cx) * quarters / kRowQuarters;
      keys.push_back(PanelKey{key.kind, key.letter, RECT{left, top, right, bottom}});
    }
  }
  return keys;
}

// PtInRect leaves out the right and bottom edges, so a point on a shared edge belongs to one key
// only.
int KeyAt(const std::vector<PanelKey>& keys, POINT point) {
  for (std::size_t index = 0; index < keys.size(); ++index)
    if (PtInRect(&keys[index].rect, point)) return static_cast<int>(index);
  return -1;
}

UINT VirtualKeyOf(const PanelKey& key) {
  switch (key.kind) {
    // The virtual key of a letter is its capital's ASCII code, so q gives 81 whether or not shift
    // is latched.
    case PanelKeyKind::Letter: return static_cast<UINT>(key.letter - u'a' + 'A');
    case PanelKeyKind::Shift: return VK_SHIFT;
    case PanelKeyKind::Backspace: return VK_BACK;
    case PanelKeyKind::Enter: return VK_RETURN;
    case PanelKeyKind::Space: return VK_SPACE;
  }
  return 0;
}

WideString LabelOf(const PanelKey& key, bool shifted) {
  switch (key.kind) {
    case PanelKeyKind::Letter:
      return WideString(1, shifted ? static_cast<char16_t>(key.letter - u'a' + u'A') : key.letter);
    case PanelKeyKind::Shift: return u"shift";
    case PanelKeyKind::Backspace: return u"\u2190";
    case PanelKeyKind::Enter: return u"\u21B5";
    case PanelKeyKind::Space: return u"";
  }
  return u"";
}

}  // namespace quorix::shell
