// The start and stop handshake of the engine threads: a start returns only once
// the thread is ready (or has ended), workers run one priority step below
// normal, the coordinator is told to start its workers, and a stop returns only
// once the thread has ended.
#include <gtest/gtest.h>

#include <atomic>

#include "find/engine/engine_messages.h"
#include "find/engine/thread_control.h"
#include "platform/kernel.h"

namespace engine_test {
namespace {

// What one test thread saw; the thread's argument.
struct Probe {
  ThreadControl* control = nullptr;
  bool endBeforeReady = false;
  // Atomic, like the fields below, because ProbeThread writes them on its own thread while the
  // test reads them; control and endBeforeReady are set before the start.
  std::atomic<bool> readySet{false};
  std::atomic<int> priority{-1};
  // 0 stands for no message yet; ProbeThread replaces it once, so later messages leave it alone.
  std::atomic<UINT> firstMessage{0};
  std::atomic<bool> ended{false};
};

DWORD ProbeThread(LPVOID argument) {
  Probe& probe = *static_cast<Probe*>(argument);
  probe.priority = GetThreadPriority(GetCurrentThread());
  // Ends without signalling ready, so StartThread has to notice the thread's end and cannot wait
  // for the event alone.
  if (probe.endBeforeReady) {
    probe.ended = true;
    return 1;
  }
  MSG msg{};
  // PeekMessageW makes the system create this thread's message queue. Without it, a message posted
  // right after the ready event could fail to arrive.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  probe.readySet = true;
  SetEvent(probe.control->ready.Get());
  // WM_QUIT makes GetMessageW return 0 and an error returns -1; both end the loop without reaching
  // firstMessage, so a worker that is only told to quit leaves it at 0.
  while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
    // Set to 0 for each message, since a failed exchange overwrites it with the stored value.
    UINT none = 0;
    probe.firstMessage.compare_exchange_strong(none, msg.message);
  }
  probe.ended = true;
  return 0;
}

struct VariantCase {
  const char* name;
  ThreadVariant variant;
  int priority;
};

void PrintTo(const VariantCase& c, std::ostream* out) { *out << c.name; }

class StartThreadTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(StartThreadTest, StartsOnceReadyAndStopsOnceEnded) {
  ThreadControl control;
  Probe probe;
  probe.control = &control;
  ASSERT_TRUE(StartThread(control, ProbeThread, &probe, GetParam().variant));
  EXPECT_TRUE(probe.readySet);
  EXPECT_TRUE(control.IsRunning());
  EXPECT_EQ(probe.priority, GetParam().priority);

  // A running control is left alone.
  Probe unused;
  // A separate probe shows whether a second thread ran, as ProbeThread would store its priority
  // there.
  unused.control = &control;
  EXPECT_TRUE(StartThread(control, ProbeThread, &unused, GetParam().variant));
  EXPECT_EQ(unused.priority, -1);

  // The stop must come before the locals go: probe is declared after control, so it is destroyed
  // first, and a running ProbeThread would still use it.
  StopThread(control);
  EXPECT_TRUE(probe.ended);
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(control.ready.Get(), nullptr);
  EXPECT_EQ(control.threadId, 0u);
  const UINT expectedFirst = GetParam().variant == ThreadVariant::Coordinator ? WM_ENGINE_START_WORKERS : 0;
  EXPECT_EQ(probe.firstMessage, expectedFirst);
}

TEST_P(StartThreadTest, AThreadThatEndsBeforeItIsReadyIsAFailedStart) {
  ThreadControl control;
  Probe probe;
  probe.control = &control;
  probe.endBeforeReady = true;
  EXPECT_FALSE(StartThread(control, ProbeThread, &probe, GetParam().variant));
  EXPECT_TRUE(probe.ended);
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(control.thread.Get(), nullptr);
  EXPECT_EQ(control.ready.Get(), nullptr);
  EXPECT_EQ(control.threadId, 0u);
}

INSTANTIATE_TEST_SUITE_P(Variants, StartThreadTest,
                         ::testing::Values(VariantCase{"Worker", ThreadVariant::Worker, THREAD_PRIORITY_BELOW_NORMAL},
                                           VariantCase{"Coordinator", ThreadVariant::Coordinator,
                                                       THREAD_PRIORITY_NORMAL}),
                         [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

TEST(StopThreadTest, AControlWithoutAThreadIsLeftAsItIs) {
  ThreadControl control;
  StopThread(control);
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(control.ready.Get(), nullptr);
}

TEST(StopThreadTest, AControlThatGoesStopsItsThread) {
  Probe probe;
  {
    // The inner block destroys control while probe is still alive, so the result of the stop can
    // be read afterwards.
    ThreadControl control;
    probe.control = &control;
    ASSERT_TRUE(StartThread(control, ProbeThread, &probe, ThreadVariant::Worker));
  }
  EXPECT_TRUE(probe.ended);
}

}  // namespace
}  // namespace engine_test
