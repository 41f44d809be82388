// The local heap and the task allocator: zero-filled blocks, sizes, growing
// and shrinking, and frees given to the wrong allocator.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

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

// A thread keeps the last small block it freed for its next allocation: that
// block comes back with the new size, zeroed when asked, and tagged for the
// allocator that asked, whatever it held or served before.
TEST(HeapTest, AFreedBlockTakenAgainIsLikeANewOne) {
  struct Step {
    std::size_t size;
    bool zero;
  };
  const Step steps[] = {{100, true}, {60, true}, {100, false}, {8, true}, {4000, true}, {20000, true}, {0, true}};
  for (const Step& step : steps) {
    auto* block = static_cast<BYTE*>(LocalAlloc(step.zero ? LPTR : LMEM_FIXED, step.size));
    ASSERT_NE(block, nullptr) << step.size;
    EXPECT_EQ(LocalSize(block), step.size);
    if (step.zero) {
      EXPECT_TRUE(std::all_of(block, block + step.size, [](BYTE b) { return b == 0; })) << step.size;
    }
    std::memset(block, 0xAB, step.size);
    EXPECT_EQ(LocalFree(block), nullptr);
  }

  void* task = CoTaskMemAlloc(16);  // may be the local block just freed
  ASSERT_NE(task, nullptr);
  SetLastError(0);
  EXPECT_EQ(LocalFree(task), task) << "a task block stays one";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CoTaskMemFree(task);
  void* local = LocalAlloc(LPTR, 16);  // may be the task block just freed
  CoTaskMemFree(local);                // refused
  EXPECT_EQ(LocalSize(local), 16u);
  EXPECT_EQ(LocalFree(local), nullptr);

  // A thread that ends gives back the block it kept (the leak checker of a
  // sanitizer build sees it otherwise), also when it frees after that.
  std::thread worker([] {
    thread_local struct LateFree {
      void* block = LocalAlloc(LPTR, 32);
      ~LateFree() { LocalFree(block); }
    } late;
    EXPECT_NE(late.block, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LocalFree(LocalAlloc(LPTR, 64)), nullptr);
  });
  worker.join();
}

}  // namespace
