// The outlet between the hit posters and the dialog, with real threads and the
// platform's mutex: results of one outlet reach the dialog as one group in the
// order they were taken, however many outlets post at once; an outlet whose
// mutex is held elsewhere keeps taking results; a stop, an abandoned mutex or
// a failed wait posts nothing of what was queued, and every result that is not
// posted is freed.
#include "find/engine/result_outlet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "platform/kernel.h"
#include "platform/unique_handle.h"

namespace engine_test {
namespace {

// A note whose end is counted, so that a test sees each result being freed.
class CountedNote final : public NoteFileInfo {
 public:
  explicit CountedNote(std::atomic<int>& freed) : freed_(freed) {}
  ~CountedNote() override { ++freed_; }
  CountedNote(const CountedNote&) = delete;
  CountedNote& operator=(const CountedNote&) = delete;

 private:
  std::atomic<int>& freed_;
};

// A result named after the outlet that takes it and its place in that outlet's
// sequence ("2/17").
std::unique_ptr<FindResult> NumberedResult(int outlet, int number, std::atomic<int>& freed) {
  auto result = std::make_unique<FindResult>();
  result->item = std::make_unique<CountedNote>(freed);
  result->kind = ItemKind::Note;
  result->description = Utf8ToWide(std::to_string(outlet) + "/" + std::to_string(number));
  return result;
}

std::vector<std::string> Numbered(int outlet, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(std::to_string(outlet) + "/" + std::to_string(i));
  return names;
}

// The dialog: keeps every posted result (so that what the outlet frees is told
// apart from what the dialog owns) and runs a test's hook after each one.
class KeepingDialog final : public DialogSink {
 public:
  explicit KeepingDialog(std::function<void(std::size_t posted)> afterPost = {}) : afterPost_(std::move(afterPost)) {}

  bool Post(UINT message, WPARAM, LPARAM lParam) const override {
    if (message != WM_FIND_RESULT) return true;
    std::size_t posted;
    {
      std::lock_guard lock(mutex_);
      results_.emplace_back(reinterpret_cast<FindResult*>(lParam));
      posted = results_.size();
    }
    if (afterPost_) afterPost_(posted);
    return true;
  }

  std::vector<std::string> Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& result : results_) names.push_back(WideToUtf8(WideString(result->description)));
    return names;
  }

 private:
  std::function<void(std::size_t)> afterPost_;
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<FindResult>> results_;
};

// Another worker in the middle of its own group: a thread that takes the mutex
// and keeps it until the test lets it give it back, or lets it end without
// giving it back (which abandons it).
class MutexHolder {
 public:
  explicit MutexHolder(HANDLE mutex)
      : thread_([this, mutex] {
          took_ = WaitForSingleObject(mutex, INFINITE);
          held_.Open();
          mayGo_.Pass();
          if (giveBack_) ReleaseMutex(mutex);
        }) {
    held_.Pass();
  }
  ~MutexHolder() { End(true); }
  MutexHolder(const MutexHolder&) = delete;
  MutexHolder& operator=(const MutexHolder&) = delete;

  DWORD Took() const { return took_; }
  // Lets the holder end, giving the mutex back or abandoning it.
  void End(bool giveBack) {
    if (!thread_.joinable()) return;
    giveBack_ = giveBack;
    mayGo_.Open();
    thread_.join();
  }

 private:
  Gate held_, mayGo_;
  std::atomic<bool> giveBack_{true};
  DWORD took_ = WAIT_FAILED;
  std::thread thread_;
};

class ResultOutletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSearchCancelled(false);
    ASSERT_TRUE(mutex.Valid());
  }
  void TearDown() override { SetSearchCancelled(false); }

  // Whether another thread could take the mutex now (it gives it back at once).
  bool MutexIsFree() {
    DWORD waited = WAIT_FAILED;
    std::thread([&] {
      waited = WaitForSingleObject(mutex.Get(), 0);
      if (waited == WAIT_OBJECT_0) ReleaseMutex(mutex.Get());
    }).join();
    return waited == WAIT_OBJECT_0;
  }

  void PostBehindAHolder(int count, const std::function<void(const std::atomic<int>&, Gate&)>& whileHeld);

  UniqueHandle mutex{CreateMutexW(nullptr, FALSE, nullptr)};
  std::atomic<int> freed{0};
};

// Each outlet takes its results as fast as it can, all starting at once; the
// dialog must see each outlet's results as one run, in order.
TEST_F(ResultOutletTest, OutletsPostingAtOnceNeverInterleave) {
  for (const int outlets : {2, 4}) {
    SCOPED_TRACE(std::to_string(outlets) + " outlets");
    constexpr int PerOutlet = 5000;
    freed = 0;
    KeepingDialog dialog;
    std::latch start(outlets);
    std::vector<std::thread> threads;
    for (int outlet = 0; outlet < outlets; ++outlet) {
      threads.emplace_back([&, outlet] {
        start.arrive_and_wait();
        ResultOutlet out(dialog, mutex.Get());
        for (int i = 0; i < PerOutlet && out.Open(); ++i) out.Take(NumberedResult(outlet, i, freed));
        out.Finish();
      });
    }
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> names = dialog.Names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(outlets * PerOutlet));
    std::vector<bool> seen(outlets, false);
    for (std::size_t first = 0; first < names.size(); first += PerOutlet) {
      const int outlet = std::stoi(names[first]);
      ASSERT_FALSE(seen[outlet]) << "outlet " << outlet << " posted two groups";
      seen[outlet] = true;
      const std::vector<std::string> group(names.begin() + static_cast<std::ptrdiff_t>(first),
                                           names.begin() + static_cast<std::ptrdiff_t>(first + PerOutlet));
      EXPECT_EQ(group, Numbered(outlet, PerOutlet)) << "the group starting at row " << first;
    }
    EXPECT_EQ(freed.load(), 0);  // the dialog owns every result
    EXPECT_TRUE(MutexIsFree());
  }
}

// An outlet with no one ahead of it posts each result as it is taken.
TEST_F(ResultOutletTest, AnOutletThatGetsTheMutexAtOncePostsAsItTakes) {
  KeepingDialog dialog;
  {
    ResultOutlet outlet(dialog, mutex.Get());
    for (int i = 0; i < 3; ++i) {
      outlet.Take(NumberedResult(0, i, freed));
      EXPECT_EQ(dialog.Names(), Numbered(0, i + 1));
    }
    EXPECT_FALSE(MutexIsFree());
    outlet.Finish();
    EXPECT_TRUE(MutexIsFree());
    // After the group has ended, a result only goes.
    outlet.Take(NumberedResult(0, 3, freed));
    EXPECT_EQ(freed.load(), 1);
  }
  EXPECT_EQ(dialog.Names(), Numbered(0, 3));
}

// A worker posting `count` numbered results while another worker (a holder)
// keeps the mutex: `whileHeld` checks what the worker did meanwhile, given how
// many results it had handed on and a gate that opens once it handed on all;
// then the holder lets go, and every result must reach the dialog in order.
void ResultOutletTest::PostBehindAHolder(int count, const std::function<void(const std::atomic<int>&, Gate&)>& whileHeld) {
  KeepingDialog dialog;
  MutexHolder holder(mutex.Get());
  ASSERT_EQ(holder.Took(), WAIT_OBJECT_0);
  std::atomic<int> handedOn{0};
  Gate allHandedOn;
  std::thread worker([&] {
    ResultOutlet outlet(dialog, mutex.Get());
    for (int i = 0; i < count && outlet.Open(); ++i) {
      handedOn = i + 1;
      outlet.Take(NumberedResult(1, i, freed));
    }
    allHandedOn.Open();
    outlet.Finish();
  });
  whileHeld(handedOn, allHandedOn);
  EXPECT_TRUE(dialog.Names().empty());

  holder.End(true);
  worker.join();
  EXPECT_EQ(dialog.Names(), Numbered(1, count));
  EXPECT_EQ(freed.load(), 0);
  EXPECT_TRUE(MutexIsFree());
}

// While another worker posts, the outlet keeps taking what its poster builds,
// past several tries of the mutex, and posts it all once that worker is done.
TEST_F(ResultOutletTest, AnOutletKeepsTakingWhileTheMutexIsHeldElsewhere) {
  PostBehindAHolder(5 * static_cast<int>(ResultOutlet::TryEvery) + 3, [](const std::atomic<int>&, Gate& allHandedOn) {
    // A poster that waited for the mutex before building would never get here.
    EXPECT_TRUE(allHandedOn.Pass());
  });
}

// A queue at its limit waits for the mutex: a poster builds no further ahead
// than that while another worker posts, and loses nothing by waiting.
TEST_F(ResultOutletTest, AFullQueueWaitsForTheMutexAndThenPostsEverything) {
  static constexpr int Limit = static_cast<int>(ResultOutlet::QueueLimit);
  PostBehindAHolder(Limit + 10, [](const std::atomic<int>& handedOn, Gate&) {
    const DWORD start = GetTickCount();
    while (handedOn.load() < Limit && GetTickCount() - start < 30000) Sleep(5);
    Sleep(100);  // room for a poster that did not wait to hand on more
    EXPECT_EQ(handedOn.load(), Limit);
  });
}

// The ways a group ends without rows while results wait in the queue. Each
// leaves the outlet closed, posts none of them and frees every one.
struct QueueEnding {
  const char* name;
  std::function<void(MutexHolder&)> end;
};

void PrintTo(const QueueEnding& ending, std::ostream* out) { *out << ending.name; }

class ResultOutletEndingTest : public ResultOutletTest, public ::testing::WithParamInterface<QueueEnding> {};

TEST_P(ResultOutletEndingTest, QueuedResultsAreFreedAndNoneIsPosted) {
  constexpr int Count = 2 * static_cast<int>(ResultOutlet::TryEvery) + 10;
  KeepingDialog dialog;
  MutexHolder holder(mutex.Get());
  {
    ResultOutlet outlet(dialog, mutex.Get());
    for (int i = 0; i < Count; ++i) outlet.Take(NumberedResult(1, i, freed));
    EXPECT_EQ(freed.load(), 0);  // queued, not lost

    GetParam().end(holder);
    outlet.Finish();
    EXPECT_FALSE(outlet.Open());
    EXPECT_EQ(freed.load(), Count);
    outlet.Take(NumberedResult(1, Count, freed));
    EXPECT_EQ(freed.load(), Count + 1);
  }
  EXPECT_TRUE(dialog.Names().empty());
  // However it ended, the outlet did not keep the mutex.
  EXPECT_TRUE(MutexIsFree());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ResultOutletEndingTest,
    ::testing::Values(
        // The user stopped the search while the other worker was posting.
        QueueEnding{"StoppedWhileQueued",
                    [](MutexHolder& holder) {
                      SetSearchCancelled(true);
                      holder.End(true);
                    }},
        // The other worker's thread ended holding the mutex: the wait does not
        // return WAIT_OBJECT_0.
        QueueEnding{"MutexAbandoned", [](MutexHolder& holder) { holder.End(false); }}),
    [](const ::testing::TestParamInfo<QueueEnding>& info) { return std::string(info.param.name); });

// A stop while the outlet posts its queue ends the group between two results:
// the rest of the queue is freed.
TEST_F(ResultOutletTest, AStopWhileTheQueueIsPostedEndsItBetweenTwoResults) {
  constexpr int Count = 100;
  KeepingDialog dialog([](std::size_t posted) {
    if (posted == 3) SetSearchCancelled(true);
  });
  MutexHolder holder(mutex.Get());
  {
    ResultOutlet outlet(dialog, mutex.Get());
    for (int i = 0; i < Count; ++i) outlet.Take(NumberedResult(1, i, freed));
    holder.End(true);
    outlet.Finish();
    EXPECT_FALSE(outlet.Open());
  }
  EXPECT_EQ(dialog.Names(), Numbered(1, 3));
  EXPECT_EQ(freed.load(), Count - 3);
  EXPECT_TRUE(MutexIsFree());
}

// A wait that fails outright (no mutex behind the handle): nothing is queued
// for later, nothing is posted, the poster is told to stop.
TEST_F(ResultOutletTest, AFailedWaitClosesTheOutletAtOnce) {
  KeepingDialog dialog;
  ResultOutlet outlet(dialog, nullptr);
  EXPECT_FALSE(outlet.Open());
  outlet.Take(NumberedResult(0, 0, freed));
  EXPECT_EQ(freed.load(), 1);
  outlet.Finish();
  EXPECT_TRUE(dialog.Names().empty());
}

}  // namespace
}  // namespace engine_test
