// CategoryBitSet: a private copy of a category bit set with a bit test and a count.
#include "find/records/category_bit_set.h"

BOOL CategoryBitSet::Assign(const BYTE* bytes, DWORD length) {
  Release();
  if (length == 0 || length % 4 != 0 || !bytes) return FALSE;
  LocalPtr<BYTE> copy = LocalCopy(bytes, length);
  if (!copy) return FALSE;
  bytes_ = std::move(copy);
  length_ = length;
  valid_ = true;
  return TRUE;
}

BOOL CategoryBitSet::Test(int n) const {
  if (!valid_ || length_ == 0 || n < 0) return FALSE;
  const DWORD byte = static_cast<DWORD>(n) / 8;
  if (length_ < byte + 1) return FALSE;
  return (bytes_.get()[byte] >> (n % 8)) & 1 ? TRUE : FALSE;
}

int CategoryBitSet::Count() const {
  if (!valid_ || length_ == 0) return 0;
  // Only the words up to the last one that is not zero are counted through.
  DWORD usedWords = 1;
  for (DWORD word = 0; word < length_ / 4; ++word) {
    const BYTE* w = bytes_.get() + word * 4;
    if (w[0] | w[1] | w[2] | w[3]) usedWords = word + 1;
  }
  int count = 0;
  for (DWORD bit = 0; bit < usedWords * 4 * 8; ++bit) count += Test(static_cast<int>(bit));
  return count;
}

void CategoryBitSet::Release() {
  bytes_.reset();
  length_ = 0;
  valid_ = false;
}
