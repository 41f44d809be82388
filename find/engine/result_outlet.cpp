// The outlet between the hit posters and the dialog.
#include "find/engine/result_outlet.h"

#include <utility>

#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "platform/kernel.h"

namespace {

// Hands one result to the dialog, which owns it from then on; a result the
// dialog cannot take is freed here.
void PostResult(const DialogSink& dialog, std::unique_ptr<FindResult> result) {
  if (dialog.Post(WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.get()))) result.release();
}

}  // namespace

ResultOutlet::ResultOutlet(const DialogSink& dialog, HANDLE displayMutex)
    : dialog_(dialog), displayMutex_(displayMutex) {
  TryToHold(0);
}

ResultOutlet::~ResultOutlet() { GiveBack(); }

bool ResultOutlet::Open() const { return state_ != State::Closed && !IsSearchCancelled(); }

void ResultOutlet::Take(std::unique_ptr<FindResult> result) {
  switch (state_) {
    case State::Posting:
      PostResult(dialog_, std::move(result));
      return;
    case State::Queueing:
      queue_.push_back(std::move(result));
      if (queue_.size() >= QueueLimit)
        TryToHold(INFINITE);
      else if (queue_.size() % TryEvery == 0)
        TryToHold(0);
      return;
    case State::Closed:
      return;  // the result goes with the argument
  }
}

void ResultOutlet::Finish() {
  if (state_ == State::Queueing) TryToHold(INFINITE);
  Close();
  GiveBack();
}

void ResultOutlet::GiveBack() {
  if (ownsMutex_) ReleaseMutex(displayMutex_);
  ownsMutex_ = false;
}

void ResultOutlet::TryToHold(DWORD milliseconds) {
  const DWORD waited = WaitForSingleObject(displayMutex_, milliseconds);
  if (waited == WAIT_TIMEOUT) return;
  // An abandoned mutex is owned all the same and must be given back, but the
  // find it ends posts nothing.
  ownsMutex_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (waited != WAIT_OBJECT_0 || IsSearchCancelled()) {
    Close();
    return;
  }
  state_ = State::Posting;
  PostQueue();
}

// Posting stops between two results once the search is stopped, as a poster
// stops between two hits; what is left goes with the taken queue.
void ResultOutlet::PostQueue() {
  std::vector<std::unique_ptr<FindResult>> queued = std::exchange(queue_, {});
  for (std::unique_ptr<FindResult>& result : queued) {
    if (IsSearchCancelled()) {
      state_ = State::Closed;
      return;
    }
    PostResult(dialog_, std::move(result));
  }
}

void ResultOutlet::Close() {
  state_ = State::Closed;
  std::vector<std::unique_ptr<FindResult>>().swap(queue_);  // frees the results and the queue's block
}
