// Search workers that a test steers: real threads started by the real
// coordinator, keeping the worker contract (set-up, ready event, an answer to
// every prepare and find, end on WM_QUIT), but whose set-up and answers wait at
// gates the test opens. Everything they do goes into the event log.
#pragma once

#include <array>
#include <atomic>

#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/worker_context.h"
#include "find/engine/worker_table.h"

namespace engine_test {

class ControlledWorkers {
 public:
  explicit ControlledWorkers(EventLog& log);
  ~ControlledWorkers();
  ControlledWorkers(const ControlledWorkers&) = delete;
  ControlledWorkers& operator=(const ControlledWorkers&) = delete;

  // Set before the engine starts.
  void HoldSetUp(int worker) { holdSetUp_[worker] = true; }
  void FailStart(int worker) { failStart_[worker] = true; }
  // The worker's set-up, or each request it takes, runs like a long scan (the
  // notes walk, a record scan): it polls SearchCancelled and ends when that is
  // set, logging a Marker "cancelled", or after a bound no prompt stop needs,
  // logging a Marker "ran out".
  void WalkUntilCancelled(int worker) { walkSetUp_[worker] = true; }
  void ScanUntilCancelled(int worker) { scanRequests_[worker] = true; }

  // While held, each request a worker takes waits for one Release before it is answered.
  void HoldRequests(int worker, bool hold) { holdRequests_[worker] = hold; }
  void ReleaseSetUp(int worker) { setUpGates_[worker].Open(); }
  void Release(int worker) { requestGates_[worker].Open(); }

  // The standard worker table with these workers' thread procedure in every row.
  WorkerTable Table() const;

 private:
  static DWORD Thread(LPVOID argument);
  DWORD Run(WorkerContext& context);
  void Serve(WorkerContext& context, const MSG& msg);
  void RunUntilCancelled(int worker);

  EventLog& log_;
  std::array<std::atomic<bool>, WorkerCount> holdSetUp_{};
  std::array<std::atomic<bool>, WorkerCount> failStart_{};
  std::array<std::atomic<bool>, WorkerCount> holdRequests_{};
  std::array<std::atomic<bool>, WorkerCount> walkSetUp_{};
  std::array<std::atomic<bool>, WorkerCount> scanRequests_{};
  std::array<Gate, WorkerCount> setUpGates_;
  std::array<Gate, WorkerCount> requestGates_;
};

}  // namespace engine_test
