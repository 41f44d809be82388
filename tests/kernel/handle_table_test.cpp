// The handle table's typed look-ups: each thread keeps its last answer for a
// kind, which must never answer for another handle or another kind, never
// outlive a close, and never keep a closed object alive.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "kernel/handle_table.h"
#include "platform/kernel.h"

namespace {

using quorix::kernel::KernelObject;
using quorix::kernel::LookupHandleOf;
using quorix::kernel::RegisterHandle;

// Two kinds; an object says when its close hook has run.
struct Apple : KernelObject {
  explicit Apple(int n, bool* gone = nullptr) : number(n), gone_(gone) {}
  ~Apple() override {
    if (gone_) *gone_ = true;
  }
  int number;
  bool* gone_;
};
struct Pear : KernelObject {};

TEST(HandleTableTest, ATypedLookUpAnswersOnlyForItsOwnHandleAndKind) {
  HANDLE first = RegisterHandle(std::make_shared<Apple>(1));
  HANDLE second = RegisterHandle(std::make_shared<Apple>(2));
  HANDLE pear = RegisterHandle(std::make_shared<Pear>());
  // Alternating, so that every look-up follows one of another handle.
  for (int round = 0; round < 3; ++round) {
    ASSERT_NE(LookupHandleOf<Apple>(first), nullptr);
    EXPECT_EQ(LookupHandleOf<Apple>(first)->number, 1);
    EXPECT_EQ(LookupHandleOf<Apple>(second)->number, 2);
    EXPECT_EQ(LookupHandleOf<Pear>(first), nullptr);
    EXPECT_EQ(LookupHandleOf<Apple>(pear), nullptr);
    EXPECT_NE(LookupHandleOf<Pear>(pear), nullptr);
  }
  EXPECT_EQ(LookupHandleOf<Apple>(nullptr), nullptr);
  EXPECT_EQ(LookupHandleOf<Apple>(INVALID_HANDLE_VALUE), nullptr);
  for (HANDLE handle : {first, second, pear}) EXPECT_TRUE(CloseHandle(handle));
}

TEST(HandleTableTest, AClosedHandleIsNotFoundAndItsObjectIsNotKeptAlive) {
  bool gone = false;
  HANDLE handle = RegisterHandle(std::make_shared<Apple>(7, &gone));
  ASSERT_NE(LookupHandleOf<Apple>(handle), nullptr);  // now kept by this thread
  ASSERT_TRUE(CloseHandle(handle));
  EXPECT_TRUE(gone);
  EXPECT_EQ(LookupHandleOf<Apple>(handle), nullptr);
  EXPECT_FALSE(CloseHandle(handle));
}

TEST(HandleTableTest, AHandleClosedOnAnotherThreadIsNotFoundHere) {
  HANDLE handle = RegisterHandle(std::make_shared<Apple>(3));
  ASSERT_NE(LookupHandleOf<Apple>(handle), nullptr);
  std::thread closer([&] {
    EXPECT_EQ(LookupHandleOf<Apple>(handle)->number, 3);
    EXPECT_TRUE(CloseHandle(handle));
  });
  closer.join();
  EXPECT_EQ(LookupHandleOf<Apple>(handle), nullptr);
}

}  // namespace
