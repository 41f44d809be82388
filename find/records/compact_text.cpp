// CompactText (see compact_text.h).
#include "find/records/compact_text.h"

#include <algorithm>
#include <cstring>

void CompactText::Assign(WideStringView text) {
  if (text.empty()) {
    units_.reset();
    return;
  }
  // Built aside first: the text may be a view of this object's own units.
  auto units = std::make_unique_for_overwrite<char16_t[]>(kLengthUnits + text.size() + 1);
  const auto length = static_cast<std::uint32_t>(text.size());
  std::memcpy(units.get(), &length, sizeof length);
  std::copy(text.begin(), text.end(), units.get() + kLengthUnits);
  units[kLengthUnits + text.size()] = 0;
  units_ = std::move(units);
}

std::size_t CompactText::Length() const {
  std::uint32_t length = 0;
  std::memcpy(&length, units_.get(), sizeof length);
  return length;
}

std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << WideToUtf8(text.View()); }
