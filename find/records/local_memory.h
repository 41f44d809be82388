// Ownership of blocks on the platform's local heap (record read buffers, blob
// copies): a unique pointer that gives its block back with LocalFree.
#pragma once

#include <memory>

#include "platform/heap.h"

struct LocalFreeDeleter {
  void operator()(void* block) const { LocalFree(block); }
};

template <typename T>
using LocalPtr = std::unique_ptr<T, LocalFreeDeleter>;

// A zero-filled local-heap block of the given size, or null when memory is short.
inline LocalPtr<BYTE> LocalAllocZeroed(std::size_t bytes) {
  return LocalPtr<BYTE>(static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, bytes)));
}

// A local-heap copy of bytes (zero-filled allocation, then the copy), or null.
LocalPtr<BYTE> LocalCopy(const BYTE* bytes, DWORD count);
