// The coordinator's request queue: one request in flight, posting in queue
// order, completed requests kept as markers, and requests in flight kept alive
// through a clear until their answers.
#include <gtest/gtest.h>

#include "find/engine/engine_messages.h"
#include "find/engine/request_queue.h"

namespace engine_test {
namespace {

TEST(RequestQueueTest, PostsOneRequestAtATimeInQueueOrder) {
  RequestQueue queue;
  queue.Append(WM_WORKER_PREPARE, u"a");
  SearchRequest* first = queue.TakeNextToPost();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(WideView(first->text), u"a");

  queue.Append(WM_WORKER_PREPARE, u"ab");
  queue.Append(WM_WORKER_FIND, u"abc");
  EXPECT_EQ(queue.TakeNextToPost(), nullptr);  // "a" is in flight

  queue.CompleteOldestInFlight();
  EXPECT_TRUE(first->complete);
  SearchRequest* second = queue.TakeNextToPost();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WideView(second->text), u"ab");
  queue.CompleteOldestInFlight();
  SearchRequest* third = queue.TakeNextToPost();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->message, WM_WORKER_FIND);
  EXPECT_EQ(WideView(third->text), u"abc");
  queue.CompleteOldestInFlight();

  // Answered requests stay as markers until the queue is emptied.
  EXPECT_FALSE(queue.InFlight());
  EXPECT_TRUE(queue.HoldsAny());
  EXPECT_EQ(queue.Requests().size(), 3u);
  queue.Clear();
  EXPECT_FALSE(queue.HoldsAny());
}

TEST(RequestQueueTest, ARequestInFlightOutlivesAClearUntilItsAnswer) {
  RequestQueue queue;
  queue.Append(WM_WORKER_PREPARE, u"ab");
  SearchRequest* inFlight = queue.TakeNextToPost();
  ASSERT_NE(inFlight, nullptr);
  queue.Append(WM_WORKER_PREPARE, u"abc");

  queue.Clear();
  EXPECT_FALSE(queue.HoldsAny());
  EXPECT_TRUE(queue.InFlight());
  EXPECT_EQ(WideView(inFlight->text), u"ab");  // still readable by the worker

  queue.Append(WM_WORKER_PREPARE, u"abcd");
  EXPECT_EQ(queue.TakeNextToPost(), nullptr);  // waits for the answer to "ab"
  queue.CompleteOldestInFlight();
  SearchRequest* next = queue.TakeNextToPost();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(WideView(next->text), u"abcd");
}

TEST(RequestQueueTest, KeepsAtMost255UnitsOfAText) {
  RequestQueue queue;
  const WideString longText(300, u'x');
  queue.Append(WM_WORKER_FIND, longText);
  SearchRequest* request = queue.TakeNextToPost();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(WideView(request->text), WideString(255, u'x'));
}

}  // namespace
}  // namespace engine_test
