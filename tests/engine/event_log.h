// What the engine tests watch: one log, in one order, of everything the engine
// and the test threads do (dialog messages, worker set-up, requests received and
// answered, resets, ends, beeps), with waits that give up after a generous guard
// time so that a broken engine fails a test instead of hanging it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "find/engine/dialog_sink.h"
#include "platform/types.h"
#include "platform/wide_string.h"

namespace engine_test {

enum class EventKind {
  Dialog,    // a window message to the dialog (message; for a result its description and label)
  SetUp,     // a worker thread began its set-up
  Ready,     // a worker is about to set its ready event
  Received,  // a worker took a request (message, text)
  Replied,   // a worker has answered a request (pendingBehind: another request already waited in its queue)
  Reset,     // a worker took WM_WORKER_RESET
  Quit,      // a worker's loop ended
  Beep,      // the engine beeped (message = the beep type)
  Marker,    // a test's own mark (text)
};

struct EngineEvent {
  EngineEvent(EventKind kind, int worker = -1, UINT message = 0, WideString text = {}, WideString label = {},
              bool pendingBehind = false)
      : kind(kind), worker(worker), message(message), text(std::move(text)), label(std::move(label)),
        pendingBehind(pendingBehind) {}

  EventKind kind;
  int worker;
  UINT message;
  WideString text;
  WideString label;
  bool pendingBehind;
  // For a posted result: its record id and ItemKind.
  CEOID record = 0;
  int itemKind = -1;
  // For a message to the dialog: its parameters (a result's are its record's).
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

std::string Describe(const EngineEvent& event);

class EventLog {
 public:
  void Add(EngineEvent event);
  std::vector<EngineEvent> Events() const;

  // Waits until the predicate holds for the events so far; false (and a test
  // failure) when the guard time runs out first.
  bool WaitUntil(const std::function<bool(const std::vector<EngineEvent>&)>& holds, const char* what);

  // Waits until at least `count` events match.
  bool WaitFor(EventKind kind, int worker = -1, UINT message = 0, int count = 1);

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::vector<EngineEvent> events_;
};

// Counting helpers over a list of events. worker -1 and message 0 match any.
int Count(const std::vector<EngineEvent>& events, EventKind kind, int worker = -1, UINT message = 0);
// Index of the first matching event, or -1.
int IndexOf(const std::vector<EngineEvent>& events, EventKind kind, int worker = -1, UINT message = 0);
// Index of the first request a worker received with that text, or -1.
int IndexOfReceived(const std::vector<EngineEvent>& events, int worker, WideStringView text);
// The texts of the requests a worker received, in order.
std::vector<WideString> ReceivedTexts(const std::vector<EngineEvent>& events, int worker, UINT message);
// The results posted to the dialog, in arrival order; and their descriptions
// and labels alone.
std::vector<EngineEvent> Results(const std::vector<EngineEvent>& events);
std::vector<WideString> ResultTexts(const std::vector<EngineEvent>& events);
std::vector<WideString> ResultLabels(const std::vector<EngineEvent>& events);
// All of the log, one event a line, for failure messages.
std::string Dump(const std::vector<EngineEvent>& events);

// The dialog as the tests see it: every window message goes into the log;
// results are taken over (and freed) as the dialog would.
class RecordingDialog final : public DialogSink {
 public:
  explicit RecordingDialog(EventLog& log) : log_(log) {}
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const override;

 private:
  EventLog& log_;
};

// A gate a test thread opens for a waiting thread: each Open lets one Pass through.
class Gate {
 public:
  void Open();
  // Waits for an opening; false (and a test failure) when the guard time runs out.
  bool Pass();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int openings_ = 0;
};

}  // namespace engine_test
