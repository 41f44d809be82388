// The coordinator thread's message handlers, request queues and teardown.
#include "find/engine/coordinator_thread.h"

#include <array>
#include <memory>

#include "find/engine/engine_messages.h"
#include "find/engine/request_queue.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/engine/worker_context.h"
#include "platform/kernel.h"

namespace {

class Coordinator {
 public:
  explicit Coordinator(CoordinatorContext& context) : context_(context) {}
  Coordinator(const Coordinator&) = delete;
  Coordinator& operator=(const Coordinator&) = delete;

  void Run() {
    MSG msg{};
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // creates the thread's queue
    SetEvent(context_.control->ready.Get());
    while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
      if (!Handle(msg)) break;
    }
    Teardown();
  }

 private:
  struct Worker {
    WorkerSlot slot;
    WorkerContext context;
    RequestQueue queue;
  };

  // False when the coordinator is to end.
  bool Handle(const MSG& msg) {
    switch (msg.message) {
      case WM_ENGINE_START_WORKERS:
        return StartWorkers();
      case WM_ENGINE_PREPARE:
        OnRequest(WM_WORKER_PREPARE, TakeText(msg.wParam));
        return true;
      case WM_ENGINE_FIND:
        OnRequest(WM_WORKER_FIND, TakeText(msg.wParam));
        return true;
      case WM_ENGINE_SET_SCOPE:
        context_.control->scope = static_cast<SearchScope>(msg.wParam);
        return true;
      case WM_ENGINE_STOP:
        if (!IsEngineShuttingDown()) OnStop();
        return true;
      case WM_ENGINE_RESET_LEVELS:
        ResetAllLevels();
        return true;
      case WM_WORKER_PREPARED:
        if (IsWorkerIndex(msg.wParam) && !AnswerDuringShutdown(static_cast<int>(msg.wParam)))
          OnPrepared(static_cast<int>(msg.wParam));
        return true;
      case WM_WORKER_FOUND:
        if (IsWorkerIndex(msg.wParam) && !AnswerDuringShutdown(static_cast<int>(msg.wParam)))
          OnFound(static_cast<int>(msg.wParam));
        return true;
      default:
        return true;
    }
  }

  static std::unique_ptr<WCHAR[]> TakeText(WPARAM wParam) {
    return std::unique_ptr<WCHAR[]>(reinterpret_cast<WCHAR*>(wParam));
  }
  static bool IsWorkerIndex(WPARAM index) { return index < static_cast<WPARAM>(WorkerCount); }

  bool Selected(int index) const { return (context_.control->scope & ScopeBit(index)) != 0; }
  bool Idle(int index) const { return !workers_[index].queue.InFlight(); }

  void PostToDialog(UINT message) const { context_.dialog->Post(message, 0, 0); }

  bool StartWorkers() {
    if (workersStarted_) return true;
    workersStarted_ = true;
    for (int index = 0; index < WorkerCount; ++index) FillContext(index);
    for (int index = 0; index < WorkerCount; ++index) {
      // A program closed during start-up starts no further worker.
      if (IsEngineShuttingDown()) return false;
      Worker& worker = workers_[index];
      if (!StartThread(worker.slot.control, context_.workers[index].procedure, &worker.context,
                       ThreadVariant::Worker)) {
        PostToDialog(WM_FIND_START_FAILED);
        return false;
      }
    }
    return true;
  }

  WideString LoadLabel(UINT id) const {
    return id != 0 && context_.loadString ? context_.loadString(id) : WideString();
  }

  void FillContext(int index) {
    const WorkerTableEntry& entry = context_.workers[index];
    WorkerContext& context = workers_[index].context;
    context.slot = &workers_[index].slot;
    context.dialog = context_.dialog.get();
    context.coordinatorThreadId = GetCurrentThreadId();
    context.index = index;
    context.storeName = WideView(entry.storeName);
    context.kindLabel = LoadLabel(entry.labelId);
    context.allDayLabel = LoadLabel(entry.allDayLabelId);
    context.displayMutex = context_.displayMutex.Get();
    context.buildResult = entry.buildResult;
    context.postHits = entry.postHits;
    context.searchText.clear();
    context.usesCategories = entry.usesCategories;
  }

  // A prepare goes to every selected worker; a worker outside the scope drops
  // what it has queued and forgets its levels. A find goes to the selected
  // workers only and leaves the others alone.
  void OnRequest(UINT workerMessage, std::unique_ptr<WCHAR[]> text) {
    // Requests still on their way when the program closes are not served.
    if (IsEngineShuttingDown()) return;
    SetSearchCancelled(false);
    const WideStringView view = WideView(text.get());
    bool anySelected = false;
    for (int index = 0; index < WorkerCount; ++index) {
      if (Selected(index)) {
        anySelected = true;
        workers_[index].queue.Append(workerMessage, view);
        PostNextRequest(index);
      } else if (workerMessage == WM_WORKER_PREPARE) {
        ResetIfQueued(index);
      }
    }
    // A find over no kind has nobody to answer it: it is over at once.
    if (workerMessage == WM_WORKER_FIND && !anySelected) PostToDialog(WM_FIND_COMPLETE);
  }

  void PostNextRequest(int index) {
    Worker& worker = workers_[index];
    if (SearchRequest* request = worker.queue.TakeNextToPost())
      PostThreadMessageW(worker.slot.control.threadId, request->message, 0, reinterpret_cast<LPARAM>(request->text));
  }

  void ResetIfQueued(int index) {
    Worker& worker = workers_[index];
    if (!worker.queue.HoldsAny()) return;
    worker.queue.Clear();
    PostThreadMessageW(worker.slot.control.threadId, WM_WORKER_RESET, 0, 0);
  }

  void OnStop() {
    if (IsSearchCancelled()) {
      if (context_.beep)
        context_.beep(MB_ICONEXCLAMATION);
      else
        MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    SetSearchCancelled(true);
    PostCompleteIfAllIdle();
  }

  // A stop is over once no selected worker has a request in flight.
  void PostCompleteIfAllIdle() {
    for (int index = 0; index < WorkerCount; ++index) {
      if (Selected(index) && !Idle(index)) return;
    }
    PostToDialog(WM_FIND_COMPLETE);
  }

  // A find is over once every selected worker has answered it. A worker that
  // answered early may already serve texts typed since; those do not hold the
  // find up.
  void PostCompleteIfAllAnswered() {
    for (int index = 0; index < WorkerCount; ++index) {
      if (Selected(index) && workers_[index].queue.AwaitsAnswer(WM_WORKER_FIND)) return;
    }
    PostToDialog(WM_FIND_COMPLETE);
  }

  // The levels built so far were built under options that have changed: every
  // worker forgets them once it has answered what it is serving. Requests that
  // wait are kept; they reach the worker after the reset.
  void ResetAllLevels() {
    for (Worker& worker : workers_) {
      if (worker.slot.control.IsRunning()) PostThreadMessageW(worker.slot.control.threadId, WM_WORKER_RESET, 0, 0);
    }
  }

  void OnPrepared(int index) {
    workers_[index].queue.CompleteOldestInFlight();
    ContinueAfterAnswer(index);
  }

  // While the program closes, answers only release their requests: nothing is
  // posted on, and the dialog hears of no completion.
  bool AnswerDuringShutdown(int index) {
    if (!IsEngineShuttingDown()) return false;
    workers_[index].queue.CompleteOldestInFlight();
    return true;
  }

  // The worker is free again: it gets its next request, or, out of the scope
  // or after a stop, forgets what it had queued.
  void ContinueAfterAnswer(int index) {
    if (Selected(index) && !IsSearchCancelled())
      PostNextRequest(index);
    else
      ResetIfQueued(index);
    // Only a stop is completed here: a shutdown that began since the answer
    // came in tells the dialog of no completion.
    if (SearchCancelled.load(std::memory_order_relaxed) == SearchStopped) PostCompleteIfAllIdle();
  }

  void OnFound(int index) {
    if (workers_[index].queue.CompleteOldestInFlight() == RequestQueue::Answered::SetAside) {
      // The answer to a find this worker was serving when it left the scope.
      // That find no longer holds anything up, and what was queued since (a
      // new find among it) is still owed.
      ContinueAfterAnswer(index);
      return;
    }
    // Whatever was typed during the find is dropped unposted.
    workers_[index].queue.Clear();
    PostCompleteIfAllAnswered();
  }

  void Teardown() {
    // Each stop waits for the request the worker is serving.
    for (int index = WorkerCount - 1; index >= 0; --index) StopThread(workers_[index].slot.control);
    FreeUnreadTexts();
  }

  // Dialog texts that arrived after the loop ended are still owned here.
  static void FreeUnreadTexts() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_ENGINE_PREPARE || msg.message == WM_ENGINE_FIND) TakeText(msg.wParam);
    }
  }

  CoordinatorContext& context_;
  std::array<Worker, WorkerCount> workers_;
  bool workersStarted_ = false;
};

}  // namespace

DWORD CoordinatorThread(LPVOID argument) {
  if (!argument) return 0;
  Coordinator coordinator(*static_cast<CoordinatorContext*>(argument));
  coordinator.Run();
  return 0;
}
