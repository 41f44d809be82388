// Local-heap copies of blobs that must outlive the record buffer they came from.
#include "find/records/local_memory.h"

#include <cstring>

LocalPtr<BYTE> LocalCopy(const BYTE* bytes, DWORD count) {
  LocalPtr<BYTE> copy = LocalAllocZeroed(count);
  if (copy && bytes && count != 0) std::memcpy(copy.get(), bytes, count);
  return copy;
}
