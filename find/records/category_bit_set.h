// CategoryBitSet: a private copy of a category bit set (bit n in byte n / 8 at
// position n mod 8; its length a multiple of 4), as the settings' category
// filters keep them, with a bit test and a count.
#pragma once

#include "find/records/local_memory.h"

class CategoryBitSet {
 public:
  // Drops any earlier copy, then copies the bytes. 0 (and an invalid set) for a
  // length of 0 or not a multiple of 4, no bytes, or no memory; 1 otherwise.
  BOOL Assign(const BYTE* bytes, DWORD length);
  // 1 when bit n is set; 0 for a negative n, a bit beyond the set, or an invalid set.
  BOOL Test(int n) const;
  // The number of set bits.
  int Count() const;
  // Frees the copy; the set becomes invalid and empty.
  void Release();

  bool IsValid() const { return valid_; }
  DWORD Length() const { return length_; }
  const BYTE* Bytes() const { return bytes_.get(); }

 private:
  bool valid_ = false;
  DWORD length_ = 0;
  LocalPtr<BYTE> bytes_;
};
