// SearchRequest and RequestQueue: the coordinator's first-in first-out list of
// requests for one worker, which keeps at most one of them in flight.
//
// A request is waiting from the moment it is queued until it is posted, in
// flight from posting until the worker's reply, and complete after the reply.
// Completed requests stay queued until the queue is emptied: they mark the
// worker as free.
//
// A worker reads a request's text through the pointer it was posted with, so a
// request in flight must outlive its reply even when the queue is emptied
// meanwhile (a worker dropped from the scope while it works). Such a request is
// set aside and released when its reply comes; replies arrive in the order the
// requests were posted, because a worker serves its messages one at a time.
#pragma once

#include <cstddef>
#include <list>

#include "platform/types.h"
#include "platform/wide_string.h"

struct SearchRequest {
  static constexpr std::size_t TextCapacity = 256;  // 255 units and the terminating zero

  UINT message = 0;              // WM_WORKER_PREPARE or WM_WORKER_FIND
  WCHAR text[TextCapacity]{};    // zero-filled, then at most 255 units of the search text
  bool posted = false;
  bool complete = false;
};

class RequestQueue {
 public:
  RequestQueue() = default;
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // Queues a waiting request with (at most the first 255 units of) the text.
  void Append(UINT message, WideStringView text);

  // The request to post now: the oldest waiting one, provided nothing is in
  // flight. It is marked posted. Null when nothing may be posted.
  SearchRequest* TakeNextToPost();

  // Which request a reply answered.
  enum class Answered {
    Queued,    // a request of the queue, now complete
    SetAside,  // a request removed from the queue while in flight, now released
    Nothing,   // no request was in flight
  };
  // A reply has come: the oldest request in flight is complete (released at
  // once if it had been set aside). The queue itself is untouched by the
  // answer to a request set aside: what waits there is still owed.
  Answered CompleteOldestInFlight();

  // Removes every request; those in flight are set aside until their replies.
  void Clear();

  // True when the queue holds any request (waiting, in flight or complete);
  // requests set aside do not count.
  bool HoldsAny() const { return !requests_.empty(); }
  // True while a posted request waits for its reply, queued or set aside.
  bool InFlight() const;
  // True when a queued request with that message has not been answered yet.
  bool AwaitsAnswer(UINT message) const;

  const std::list<SearchRequest>& Requests() const { return requests_; }

 private:
  std::list<SearchRequest> requests_;  // a list: posted texts must not move
  std::list<SearchRequest> setAside_;  // in flight, removed from the queue, oldest first
};
