// The end of a program with search threads: the user-interface thread destroys
// its windows (and at exit the process its tables) while threads without windows
// still read their queues, as the find tool's coordinator does when it frees
// what is left in its queue. A thread without windows must never look at the
// window tree of another thread, and the window system must outlive it. Run
// under the thread checker too (the windows tests are among its programs).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "headless_test_support.h"
#include "platform/kernel.h"

namespace quorix::testing {
namespace {

constexpr DWORD GuardMs = 30000;

// A thread without windows taking every message of its queue, over and over,
// until told to stop (or the process ends under it).
class QueueReader {
 public:
  QueueReader() { thread_ = CreateThread(nullptr, 0, &QueueReader::Run, this, 0, nullptr); }
  ~QueueReader() {
    stop_.store(true);
    if (thread_) {
      WaitForSingleObject(thread_, GuardMs);
      CloseHandle(thread_);
    }
  }
  QueueReader(const QueueReader&) = delete;
  QueueReader& operator=(const QueueReader&) = delete;

  bool Started() const { return thread_ != nullptr; }
  // Waits until the thread has looked at its queue a few times.
  bool WaitUntilReading() const {
    const DWORD start = GetTickCount();
    while (looks_.load() < 100 && GetTickCount() - start < GuardMs) Sleep(1);
    return looks_.load() >= 100;
  }
  // Messages for a window the thread was handed: there must be none.
  int WindowMessages() const { return windowMessages_.load(); }

 private:
  static DWORD Run(LPVOID argument) {
    auto* self = static_cast<QueueReader*>(argument);
    MSG msg{};
    while (!self->stop_.load()) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd) self->windowMessages_.fetch_add(1);
      self->looks_.fetch_add(1);
    }
    return 0;
  }

  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> looks_{0};
  std::atomic<int> windowMessages_{0};
};

class WindowTeardown : public HeadlessTest {
 protected:
  // A shown top-level window with a tree of children, all of it waiting to be painted.
  HWND DirtyTree() {
    HWND top = TopLevel();
    for (int row = 0; row < 8; ++row) {
      HWND child = Child(top, 100 + row, RECT{0, row * 20, 200, row * 20 + 20});
      for (int column = 0; column < 4; ++column) Child(child, 200 + column, RECT{column * 50, 0, column * 50 + 50, 20});
    }
    InvalidateRect(top, nullptr, TRUE);
    return top;
  }
};

TEST_F(WindowTeardown, AThreadWithoutWindowsReadsItsQueueWhileTheTreesAreMadeAndDestroyed) {
  QueueReader reader;
  ASSERT_TRUE(reader.Started());
  ASSERT_TRUE(reader.WaitUntilReading());
  for (int round = 0; round < 50; ++round) {
    HWND top = DirtyTree();
    ASSERT_NE(top, nullptr);
    if (round % 2 == 0) PumpMessagesUntilIdle();
    DestroyWindow(top);
  }
  PumpMessagesUntilIdle();
  EXPECT_EQ(reader.WindowMessages(), 0) << "a thread without windows was handed messages of another thread's windows";
}

// The process ends (exit after the main thread's work, or a library calling
// exit on some thread) while the trees exist and a thread without windows is
// still reading its queue: the process must end with its exit code, not crash.
TEST_F(WindowTeardown, TheProcessEndsCleanlyWhileAThreadWithoutWindowsStillReadsItsQueue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int tree = 0; tree < 4; ++tree) DirtyTree();
        // Left running on purpose (the process ends under it), and kept where
        // the leak checker sees it.
        static QueueReader* const reader = new QueueReader;
        if (!reader->WaitUntilReading()) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorix::testing
