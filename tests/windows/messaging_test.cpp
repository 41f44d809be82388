// Posting and sending across threads, timers, and WM_PAINT only when needed.
#include <thread>

#include "headless_test_support.h"

namespace quorix::testing {
namespace {

using MessagingTest = HeadlessTest;

// Takes messages until one for `window` with `message` arrives (GetMessageW
// blocks; the other thread's post or the timer is what wakes it).
LoggedMessage WaitFor(HWND window, UINT message) {
  // A result of 0 (WM_QUIT) or -1 (an error) ends the loop and fails the test instead of hanging
  // it.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Dispatches before comparing, so the awaited message has already been handled, and logged by
    // a recording window, when the caller goes on.
    DispatchMessageW(&msg);
    if (msg.hwnd == window && msg.message == message) return LoggedMessage{msg.hwnd, msg.message, msg.wParam, msg.lParam};
  }
  ADD_FAILURE() << "the loop ended before the message came";
  return {};
}

TEST_F(MessagingTest, PostsFromAnotherThreadArriveInOrder) {
  HWND window = TopLevel();
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  // The last message, with another number, marks the end: posts from one thread keep their order,
  // so once it is taken all 50 before it have been handled.
  std::thread poster([window] {
    for (WPARAM index = 0; index < 50; ++index) EXPECT_TRUE(PostMessageW(window, WM_USER + 7, index, 0));
    EXPECT_TRUE(PostMessageW(window, WM_USER + 8, 0, 0));
  });
  WaitFor(window, WM_USER + 8);
  poster.join();
  std::vector<LoggedMessage> arrived = MessageLog::Instance().Of(WM_USER + 7);
  ASSERT_EQ(arrived.size(), 50u);
  for (WPARAM index = 0; index < 50; ++index) EXPECT_EQ(arrived[index].wParam, index);
}

TEST_F(MessagingTest, SendFromAnotherThreadRunsOnTheWindowsThread) {
  // Static, because a member function of a local struct cannot reach the ordinary local variables
  // of the test.
  static DWORD ranOn = 0;
  struct Proc {
    static LRESULT Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_USER + 3) {
        ranOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 2);
      }
      return RecordingProc(window, message, wParam, lParam);
    }
  };
  HWND window = TopLevel();
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Answer));
  LRESULT answer = 0;
  // SendMessageW blocks this thread until the window's own thread has answered, which happens
  // while WaitFor takes messages. Joining before WaitFor would leave both threads waiting for each
  // other. The post comes after the answer and ends the wait; 21 * 2 gives 42.
  std::thread sender([&] {
    answer = SendMessageW(window, WM_USER + 3, 21, 0);
    PostMessageW(window, WM_USER + 4, 0, 0);
  });
  WaitFor(window, WM_USER + 4);
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(MessagingTest, PostingToAGoneWindowFails) {
  HWND window = TopLevel();
  DestroyWindow(window);
  EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
  // A send to the destroyed window gives plain 0, which a procedure could also return; the post
  // reports the failure through its result and the last error.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
}

// A thread that has just posted to a window, its own or another thread's,
// finds it gone once it is destroyed; a window made since takes posts, and
// they come to the thread that made it.
TEST_F(MessagingTest, PostingToAWindowGoneSinceTheLastPostFails) {
  struct Case {
    const char* poster;
    bool fromAnotherThread;
  };
  for (const Case& c : {Case{"the window's own thread", false}, Case{"another thread", true}}) {
    SCOPED_TRACE(c.poster);
    HWND window = TopLevel();
    PumpMessagesUntilIdle();
    MessageLog::Instance().Clear();
    // Runs post on the poster, which posts each time it is asked to.
    const auto onPoster = [&](const auto& post) {
      if (!c.fromAnotherThread) return post();
      bool posted = false;
      std::thread poster([&] { posted = post(); });
      poster.join();
      return posted;
    };
    DWORD error = 0;
    const auto postTo = [&](HWND target) {
      return onPoster([&] {
        const bool posted = PostMessageW(target, WM_USER + 9, 0, 0) != FALSE;
        error = posted ? 0 : GetLastError();
        return posted;
      });
    };
    EXPECT_TRUE(postTo(window));
    EXPECT_TRUE(postTo(window));
    PumpMessagesUntilIdle();
    DestroyWindow(window);
    EXPECT_FALSE(postTo(window));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    HWND next = TopLevel(u"Next");
    EXPECT_TRUE(postTo(next));
    PumpMessagesUntilIdle();
    const std::vector<LoggedMessage> arrived = MessageLog::Instance().Of(WM_USER + 9);
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_EQ(arrived.back().window, next);
    DestroyWindow(next);
  }
}

TEST_F(MessagingTest, TimerFiresUntilKilled) {
  HWND window = TopLevel();
  ASSERT_EQ(SetTimer(window, 33, 20, nullptr), 33u);
  LoggedMessage first = WaitFor(window, WM_TIMER);
  EXPECT_EQ(first.wParam, 33u);
  // The second wait shows that the timer repeats without being set again.
  WaitFor(window, WM_TIMER);
  EXPECT_TRUE(KillTimer(window, 33));
  // Killing it again fails because the timer is already gone.
  EXPECT_FALSE(KillTimer(window, 33));
  MSG msg;
  // Nothing due any more: the thread's queue is empty.
  PumpMessagesUntilIdle();
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(MessagingTest, TimerProcedureIsCalledInsteadOfTheWindow) {
  static int calls = 0;
  struct Timer {
    static void Tick(HWND, UINT message, UINT_PTR, DWORD) {
      if (message == WM_TIMER) ++calls;
    }
  };
  HWND window = TopLevel();
  // With a procedure given, dispatching the WM_TIMER calls Tick and passes the window's procedure
  // by, which is why the log stays empty.
  SetTimer(window, 5, 10, &Timer::Tick);
  MessageLog::Instance().Clear();
  MSG msg;
  while (calls == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(MessageLog::Instance().Of(WM_TIMER).empty());
  // Killed before the next pump, so a further tick cannot raise the count, and only the posted
  // message could.
  KillTimer(window, 5);
  // A posted WM_TIMER naming some address is not a timer of this window: not called.
  PostMessageW(window, WM_TIMER, 99, reinterpret_cast<LPARAM>(&Timer::Tick));
  PumpMessagesUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST_F(MessagingTest, AThreadTimerWithAProcedureCallsItWhenDispatched) {
  static UINT_PTR calledWith = 0;
  struct Timer {
    static void Tick(HWND window, UINT message, UINT_PTR id, DWORD) {
      if (message == WM_TIMER && window == nullptr) calledWith = id;
    }
  };
  // Without a window the id passed in is ignored and a new one is returned. It is never 0, so
  // calledWith == 0 can stand for "not called yet".
  const UINT_PTR id = SetTimer(nullptr, 0, 10, &Timer::Tick);
  ASSERT_NE(id, 0u);
  MSG msg;
  // Bounded: a timer whose procedure is never called keeps coming.
  for (int taken = 0; calledWith == 0 && taken < 50 && GetMessageW(&msg, nullptr, 0, 0) > 0; ++taken)
    DispatchMessageW(&msg);
  EXPECT_EQ(calledWith, id);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(MessagingTest, PaintComesOnlyWhenSomethingIsInvalid) {
  HWND window = TopLevel();
  HWND child = Child(window, 1, RECT{10, 10, 50, 50});
  // The first pump takes the paints that creation caused; the second, after the clear, must find
  // none.
  PumpMessagesUntilIdle();
  MessageLog::Instance().Clear();
  PumpMessagesUntilIdle();
  EXPECT_TRUE(MessageLog::Instance().Of(WM_PAINT).empty());
  RECT part{0, 0, 5, 5};
  InvalidateRect(child, &part, TRUE);
  // The second call asks for no erasing but does not cancel the request of the first, so
  // WM_ERASEBKGND still comes.
  InvalidateRect(child, nullptr, FALSE);  // marks only: one paint for both
  PumpMessagesUntilIdle();
  auto paints = MessageLog::Instance().Only({WM_PAINT, WM_ERASEBKGND});
  // WM_PAINT is logged first because the erase message is sent from within its handling, when
  // painting begins.
  std::vector<std::pair<HWND, UINT>> expected = {{child, WM_PAINT}, {child, WM_ERASEBKGND}};
  EXPECT_EQ(paints, expected);
  MessageLog::Instance().Clear();
  InvalidateRect(window, nullptr, TRUE);
  // Sends WM_PAINT straight to the window and leaves nothing invalid, so the pump that follows
  // adds no second paint.
  UpdateWindow(window);  // paints now, without the queue
  EXPECT_EQ(MessageLog::Instance().Of(WM_PAINT).size(), 1u);
  PumpMessagesUntilIdle();
  EXPECT_EQ(MessageLog::Instance().Of(WM_PAINT).size(), 1u);
}

TEST_F(MessagingTest, HiddenWindowsPaintWhenShown) {
  HWND window = TopLevel(u"Hidden", 0);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(MessageLog::Instance().Of(WM_PAINT).empty());
  // Created without WS_VISIBLE, the window owes no paint until it is shown here.
  ShowWindow(window, SW_SHOW);
  PumpMessagesUntilIdle();
  EXPECT_EQ(MessageLog::Instance().Of(WM_PAINT).size(), 1u);
}

TEST_F(MessagingTest, QuitEndsTheLoopWithItsCode) {
  PostQuitMessage(3);
  MSG msg;
  // WM_QUIT makes GetMessageW return 0, which ends a usual loop, and wParam carries the exit code
  // given to PostQuitMessage.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace quorix::testing
