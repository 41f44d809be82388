// The handheld's memory calls: the process's local heap (LocalAlloc and friends),
// on which record read buffers and blob copies live, and the task allocator
// (CoTaskMemAlloc/CoTaskMemFree) whose memory the ink converter hands out.
// Each block remembers which allocator made it; giving a block to the other
// allocator's free call fails instead of corrupting memory.
#pragma once

#include <cstddef>

#include "platform/errors.h"
#include "platform/types.h"

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A new block of bytes (a pointer usable at once, as LMEM_FIXED gives on the
// handheld), zero-filled with LMEM_ZEROINIT; null with ERROR_NOT_ENOUGH_MEMORY
// when memory is short. A request for 0 bytes gives a valid, empty block.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Null on success; the block itself on failure (ERROR_INVALID_HANDLE).
// Freeing null does nothing and succeeds.
HLOCAL LocalFree(HLOCAL block);
// Grows or shrinks a block. A block that has to move moves only with
// LMEM_MOVEABLE; otherwise the call fails and the block stays as it was.
// With LMEM_ZEROINIT the added bytes are zero. Null on failure.
HLOCAL LocalReAlloc(HLOCAL block, std::size_t bytes, UINT flags);
// The size asked for when the block was made (or last resized); 0 for null.
std::size_t LocalSize(HLOCAL block);

LPVOID CoTaskMemAlloc(std::size_t bytes);
// Freeing null does nothing.
void CoTaskMemFree(LPVOID block);
