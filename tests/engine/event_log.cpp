// The engine tests' event log, dialog stand-in and gates.
#include "event_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "find/engine/engine_messages.h"
#include "find/records/find_result.h"

namespace engine_test {
namespace {

// Long enough for any sanitizer build on a busy machine; only reached when the
// engine is broken.
constexpr auto kGuardTime = std::chrono::seconds(120);

const char* KindName(EventKind kind) {
  switch (kind) {
    case EventKind::Dialog: return "dialog";
    case EventKind::SetUp: return "set-up";
    case EventKind::Ready: return "ready";
    case EventKind::Received: return "received";
    case EventKind::Replied: return "replied";
    case EventKind::Reset: return "reset";
    case EventKind::Quit: return "quit";
    case EventKind::Beep: return "beep";
    case EventKind::Marker: return "marker";
  }
  return "?";
}

// Any negative worker is a wildcard, so events logged without a worker (worker -1) match only a
// search that leaves the worker open. Likewise message 0 cannot be asked for on its own.
bool Matches(const EngineEvent& event, EventKind kind, int worker, UINT message) {
  return event.kind == kind && (worker < 0 || event.worker == worker) && (message == 0 || event.message == message);
}

}  // namespace

// Fields still at their defaults are left out, so this also suits the bare pattern WaitFor builds:
// kind Ready with worker 2 gives "ready worker 2".
std::string Describe(const EngineEvent& event) {
  std::ostringstream out;
  out << KindName(event.kind);
  if (event.worker >= 0) out << " worker " << event.worker;
  if (event.message) out << " message " << event.message;
  if (!event.text.empty()) out << " '" << WideToUtf8(event.text) << "'";
  if (!event.label.empty()) out << " label '" << WideToUtf8(event.label) << "'";
  if (event.pendingBehind) out << " (another request waited)";
  if (event.record) out << " record " << event.record << " kind " << event.itemKind;
  return out.str();
}

void EventLog::Add(EngineEvent event) {
  std::lock_guard lock(mutex_);
  // Appended under the same mutex the waiters test their predicate with, so no event slips in
  // between a waiter's check and its sleep.
  events_.push_back(std::move(event));
  added_.notify_all();
}

// Returns a copy, so a test can walk it without the lock while other threads go on adding; later
// events do not show in it.
std::vector<EngineEvent> EventLog::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The predicate runs with mutex_ held and must look only at the vector it is given: calling Events
// or Add from it would lock the mutex a second time. It is tested before the first sleep, so
// events logged earlier count too.
bool EventLog::WaitUntil(const std::function<bool(const std::vector<EngineEvent>&)>& holds, const char* what) {
  std::unique_lock lock(mutex_);
  if (added_.wait_for(lock, kGuardTime, [&] { return holds(events_); })) return true;
  // The lock is held again after the timeout, so events_ can be read here directly.
  ADD_FAILURE() << "gave up waiting for " << what << "; events so far:\n" << Dump(events_);
  return false;
}

// The count covers the whole log, not just events after the call. To wait for a second completion
// when one is already logged, ask for 2.
bool EventLog::WaitFor(EventKind kind, int worker, UINT message, int count) {
  std::ostringstream what;
  what << count << " x " << Describe(EngineEvent(kind, worker, message));
  // The temporary string behind c_str() lives until the whole return expression ends, which
  // outlasts the wait.
  return WaitUntil([&](const std::vector<EngineEvent>& events) { return Count(events, kind, worker, message) >= count; },
                   what.str().c_str());
}

int Count(const std::vector<EngineEvent>& events, EventKind kind, int worker, UINT message) {
  int count = 0;
  for (const EngineEvent& event : events) count += Matches(event, kind, worker, message) ? 1 : 0;
  return count;
}

int IndexOf(const std::vector<EngineEvent>& events, EventKind kind, int worker, UINT message) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (Matches(events[i], kind, worker, message)) return static_cast<int>(i);
  }
  return -1;
}

int IndexOfReceived(const std::vector<EngineEvent>& events, int worker, WideStringView text) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The whole text must be equal, so a request for "lake" is not found by "lak"; the request's
    // message is left open.
    if (Matches(events[i], EventKind::Received, worker, 0) && events[i].text == text) return static_cast<int>(i);
  }
  return -1;
}

std::vector<WideString> ReceivedTexts(const std::vector<EngineEvent>& events, int worker, UINT message) {
  std::vector<WideString> texts;
  for (const EngineEvent& event : events) {
    if (Matches(event, EventKind::Received, worker, message)) texts.push_back(event.text);
  }
  return texts;
}

std::vector<EngineEvent> Results(const std::vector<EngineEvent>& events) {
  std::vector<EngineEvent> results;
  for (const EngineEvent& event : events) {
    if (Matches(event, EventKind::Dialog, -1, WM_FIND_RESULT)) results.push_back(event);
  }
  return results;
}

std::vector<WideString> ResultTexts(const std::vector<EngineEvent>& events) {
  std::vector<WideString> texts;
  for (const EngineEvent& result : Results(events)) texts.push_back(result.text);
  return texts;
}

std::vector<WideString> ResultLabels(const std::vector<EngineEvent>& events) {
  std::vector<WideString> labels;
  for (const EngineEvent& result : Results(events)) labels.push_back(result.label);
  return labels;
}

std::string Dump(const std::vector<EngineEvent>& events) {
  std::ostringstream out;
  for (const EngineEvent& event : events) out << "  " << Describe(event) << "\n";
  return out.str();
}

// For a result, lParam carries a heap FindResult that this call takes over; for other messages it
// is a plain value and is logged as it stands.
bool RecordingDialog::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  EngineEvent event(EventKind::Dialog, -1, message);
  event.wParam = wParam;
  // A result's pointer is logged as 0, because the object is gone once this call returns.
  event.lParam = message == WM_FIND_RESULT ? 0 : lParam;
  if (message == WM_FIND_RESULT) {
    // Owns the result from here, so the fields the tests need are copied into the event before the
    // block ends and frees it.
    std::unique_ptr<FindResult> result(reinterpret_cast<FindResult*>(lParam));
    event.text = result->description;
    event.label = result->label;
    event.record = result->RecordId();
    event.itemKind = static_cast<int>(result->kind);
  }
  log_.Add(std::move(event));
  return true;
}

// Openings are counted, so an Open that comes before its Pass is not lost: two Opens let two later
// Passes through at once.
void Gate::Open() {
  std::lock_guard lock(mutex_);
  ++openings_;
  opened_.notify_all();
}

bool Gate::Pass() {
  std::unique_lock lock(mutex_);
  if (!opened_.wait_for(lock, kGuardTime, [&] { return openings_ > 0; })) {
    ADD_FAILURE() << "a gate was never opened";
    return false;
  }
  // Taken under the same lock as the check, so two threads woken together cannot both use one
  // opening; the other finds 0 and waits on.
  --openings_;
  return true;
}

}  // namespace engine_test
