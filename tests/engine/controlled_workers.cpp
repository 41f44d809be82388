// The steerable test workers.
#include "controlled_workers.h"

#include <gtest/gtest.h>

#include "find/engine/search_cancelled.h"
#include "platform/kernel.h"

namespace engine_test {
namespace {

// The one set of workers the running test uses; a thread procedure takes no
// other argument than its WorkerContext.
std::atomic<ControlledWorkers*> g_current{nullptr};

// How long a long scan runs when nobody stops it: far beyond any prompt stop.
constexpr DWORD kLongScanMs = 20000;

}  // namespace

ControlledWorkers::ControlledWorkers(EventLog& log) : log_(log) { g_current = this; }

ControlledWorkers::~ControlledWorkers() { g_current = nullptr; }

WorkerTable ControlledWorkers::Table() const {
  WorkerTable table = StandardWorkerTable();
  for (WorkerTableEntry& entry : table) entry.procedure = &ControlledWorkers::Thread;
  return table;
}

DWORD ControlledWorkers::Thread(LPVOID argument) {
  ControlledWorkers* workers = g_current;
  if (!workers || !argument) return 1;
  return workers->Run(*static_cast<WorkerContext*>(argument));
}

DWORD ControlledWorkers::Run(WorkerContext& context) {
  const int index = context.index;
  log_.Add({EventKind::SetUp, index});
  if (holdSetUp_[index]) setUpGates_[index].Pass();
  if (walkSetUp_[index]) RunUntilCancelled(index);
  if (failStart_[index]) return 1;

  MSG msg{};
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  log_.Add({EventKind::Ready, index});
  SetEvent(context.slot->control.ready.Get());

  while (GetMessageW(&msg, nullptr, 0, 0) == 1) Serve(context, msg);
  log_.Add({EventKind::Quit, index});
  return 0;
}

void ControlledWorkers::Serve(WorkerContext& context, const MSG& msg) {
  const int index = context.index;
  if (msg.message == WM_WORKER_RESET) {
    log_.Add({EventKind::Reset, index});
    return;
  }
  if (msg.message != WM_WORKER_PREPARE && msg.message != WM_WORKER_FIND) return;

  const WideString text(WideView(reinterpret_cast<LPCWSTR>(msg.lParam)));
  log_.Add({EventKind::Received, index, msg.message, text});
  if (holdRequests_[index]) requestGates_[index].Pass();
  if (scanRequests_[index]) RunUntilCancelled(index);

  // The coordinator keeps one request in flight per worker: nothing else may be
  // waiting in this queue yet.
  MSG behind{};
  const bool pending = PeekMessageW(&behind, nullptr, WM_WORKER_PREPARE, WM_WORKER_FIND, PM_NOREMOVE) &&
                       behind.message != WM_QUIT;
  // The text must still be the coordinator's, unchanged, when the answer goes.
  EXPECT_EQ(WideString(WideView(reinterpret_cast<LPCWSTR>(msg.lParam))), text);
  const UINT reply = msg.message == WM_WORKER_PREPARE ? WM_WORKER_PREPARED : WM_WORKER_FOUND;
  PostThreadMessageW(context.coordinatorThreadId, reply, static_cast<WPARAM>(index), 0);
  // Logged once the answer is queued: whatever a test posts to the coordinator
  // after seeing this event reaches it after the answer.
  log_.Add({EventKind::Replied, index, msg.message, text, {}, pending});
}

void ControlledWorkers::RunUntilCancelled(int worker) {
  const DWORD start = GetTickCount();
  while (!IsSearchCancelled()) {
    if (GetTickCount() - start > kLongScanMs) {
      log_.Add({EventKind::Marker, worker, 0, u"ran out"});
      return;
    }
    Sleep(1);
  }
  log_.Add({EventKind::Marker, worker, 0, u"cancelled"});
}

}  // namespace engine_test
