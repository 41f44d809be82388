// The local heap and the task allocator: zero-filled blocks, sizes, growing
// and shrinking, and frees given to the wrong allocator.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(HeapTest, ZeroInitialisedBlocksAndSizes) {
  // Size 0 must still yield a real block, one that reports length 0 and is freed like the others.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{1} << 20}) {
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LocalSize(block), size);
    EXPECT_TRUE(std::all_of(block, block + size, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(LocalFree(block), nullptr);
  }
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalSize(nullptr), 0u);
}

TEST(HeapTest, ReallocationMovesOnlyWhenAllowed) {
  auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, 16));
  ASSERT_NE(block, nullptr);
  block[0] = 42;
  SetLastError(0);
  // Without LMEM_MOVEABLE, growing from 16 to 4096 bytes fails here rather than moving the block,
  // so the caller still owns the old pointer.
  EXPECT_EQ(LocalReAlloc(block, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(LocalSize(block), 16u);  // unchanged after the refusal

  auto* grown = static_cast<BYTE*>(LocalReAlloc(block, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 42);
  // The check starts at 16, the old size: the added bytes must be zero while byte 0 keeps its 42.
  EXPECT_TRUE(std::all_of(grown + 16, grown + 4096, [](BYTE b) { return b == 0; }));
  EXPECT_EQ(LocalReAlloc(grown, 8, 0), grown);
  EXPECT_EQ(LocalSize(grown), 8u);
  EXPECT_EQ(LocalFree(grown), nullptr);
}

TEST(HeapTest, BlocksGoBackOnlyToTheirOwnAllocator) {
  void* task = CoTaskMemAlloc(32);
  ASSERT_NE(task, nullptr);
  SetLastError(0);
  // LocalFree reports failure by returning its argument, so the block is still live and
  // CoTaskMemFree must release it.
  EXPECT_EQ(LocalFree(task), task);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LocalSize(task), 0u);
  CoTaskMemFree(task);
  CoTaskMemFree(nullptr);

  void* local = LocalAlloc(LPTR, 32);
  CoTaskMemFree(local);  // refused: the block stays valid
  // CoTaskMemFree returns nothing, so its refusal shows only in the size still being 32 and
  // LocalFree then succeeding.
  EXPECT_EQ(LocalSize(local), 32u);
  EXPECT_EQ(LocalFree(local), nullptr);
}

}  // namespace
