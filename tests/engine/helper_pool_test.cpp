// The scans' helper threads: jobs run beside the caller on threads of their own,
// a job no thread has begun when the caller is done never runs, and a call
// returns only once the jobs begun have ended.
#include "find/engine/helper_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits until done() holds; false when it still does not after a long while
// (a hang guard, not a measure of speed).
template <typename Done>
bool AwaitTrue(Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

TEST(HelperPool, JobsRunBesideTheCallerAndAreOverWhenItReturns) {
  ReserveHelpers(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> begun{0};
  std::atomic<int> ended{0};
  std::atomic<bool> elsewhere{true};
  RunBesideHelpers(
      2,
      [&] {
        if (std::this_thread::get_id() == caller) elsewhere = false;
        ++begun;
        // Each job waits for the other: they can only both end when both run at once.
        AwaitTrue([&] { return begun.load() == 2; });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ended;
      },
      [&] { EXPECT_TRUE(AwaitTrue([&] { return begun.load() == 2; })) << "the jobs did not run beside the caller"; });
  EXPECT_EQ(ended.load(), 2);
  EXPECT_TRUE(elsewhere.load());
}

TEST(HelperPool, AJobNoThreadHasBegunWhenTheCallerIsDoneNeverRuns) {
  // Every pool thread is held by the jobs of a first call ...
  ReserveHelpers(3);
  std::atomic<int> held{0};
  std::atomic<bool> release{false};
  std::thread first([&] {
    RunBesideHelpers(
        3,
        [&] {
          ++held;
          AwaitTrue([&] { return release.load(); });
        },
        [&] { AwaitTrue([&] { return release.load(); }); });
  });
  ASSERT_TRUE(AwaitTrue([&] { return held.load() == 3; }));

  // ... so a second call's job waits, and is withdrawn when its caller is done.
  std::atomic<int> late{0};
  RunBesideHelpers(1, [&] { ++late; }, [] {});
  release = true;
  first.join();
  EXPECT_EQ(late.load(), 0);

  // The threads serve the next call as before.
  std::atomic<int> next{0};
  RunBesideHelpers(1, [&] { ++next; }, [&] { EXPECT_TRUE(AwaitTrue([&] { return next.load() == 1; })); });
  EXPECT_EQ(next.load(), 1);
}
