// The coordinator's per-worker request queue.
#include "find/engine/request_queue.h"

#include <algorithm>

void RequestQueue::Append(UINT message, WideStringView text) {
  SearchRequest& request = requests_.emplace_back();
  request.message = message;
  // The array starts zero-filled, so stopping at 255 units leaves a terminator: a 300-unit text is
  // cut to 255, a 3-unit text is copied whole.
  const std::size_t length = std::min(text.size(), SearchRequest::TextCapacity - 1);
  std::copy_n(text.data(), length, request.text);
}

bool RequestQueue::InFlight() const {
  // Clear moves only unanswered requests here, so a non-empty list is proof enough without
  // checking flags.
  if (!setAside_.empty()) return true;
  return std::any_of(requests_.begin(), requests_.end(),
                     [](const SearchRequest& request) { return request.posted && !request.complete; });
}

bool RequestQueue::AwaitsAnswer(UINT message) const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [&](const SearchRequest& request) { return request.message == message && !request.complete; });
}

SearchRequest* RequestQueue::TakeNextToPost() {
  // This also holds back new requests while a set-aside one is unanswered, which lets
  // CompleteOldestInFlight match replies by order alone.
  if (InFlight()) return nullptr;
  auto waiting = std::find_if(requests_.begin(), requests_.end(),
                              [](const SearchRequest& request) { return !request.posted; });
  if (waiting == requests_.end()) return nullptr;
  waiting->posted = true;
  return &*waiting;
}

RequestQueue::Answered RequestQueue::CompleteOldestInFlight() {
  // Whatever was set aside was posted before anything still queued.
  if (!setAside_.empty()) {
    setAside_.pop_front();
    return Answered::SetAside;
  }
  auto inFlight = std::find_if(requests_.begin(), requests_.end(),
                               [](const SearchRequest& request) { return request.posted && !request.complete; });
  if (inFlight == requests_.end()) return Answered::Nothing;
  // The entry keeps its posted flag, so TakeNextToPost passes over it.
  inFlight->complete = true;
  return Answered::Queued;
}

void RequestQueue::Clear() {
  for (auto request = requests_.begin(); request != requests_.end();) {
    // Taken before the splice, after which the iterator belongs to setAside_ and incrementing it
    // would leave this queue.
    auto next = std::next(request);
    // Splicing relinks the node without copying, so the text's address stays valid for the worker.
    if (request->posted && !request->complete) setAside_.splice(setAside_.end(), requests_, request);
    request = next;
  }
  requests_.clear();
}
