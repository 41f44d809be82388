// FixedLayoutString: heap storage behind the three-pointer text layout.
#include "find/records/fixed_layout_string.h"

#include <algorithm>

FixedLayoutString& FixedLayoutString::operator=(const FixedLayoutString& other) {
  if (this != &other) Assign(other.View());
  return *this;
}

FixedLayoutString& FixedLayoutString::operator=(WideStringView text) {
  Assign(text);
  return *this;
}

FixedLayoutString::~FixedLayoutString() { delete[] first_; }

void FixedLayoutString::Assign(WideStringView text) {
  // The new storage is made first, so a text that views this one's own storage
  // is copied before the old storage goes.
  const std::size_t capacity = text.size() + 1;
  WCHAR* storage = new WCHAR[capacity];
  std::copy(text.begin(), text.end(), storage);
  storage[text.size()] = 0;
  delete[] first_;
  first_ = storage;
  last_ = storage + text.size();
  end_ = storage + capacity;
}
