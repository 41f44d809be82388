// The dialog side of the search engine: starting it, posting requests to the
// coordinator thread, shutting it down.
#include "find/engine/search_coordinator.h"

#include <algorithm>

#include "find/engine/coordinator_thread.h"
#include "find/engine/search_cancelled.h"
#include "platform/kernel.h"

bool SearchCoordinator::Start(EngineSetup setup) {
  if (control_) return control_->IsRunning();
  if (!setup.dialog) return false;

  control_ = std::make_unique<CoordinatorControl>();
  context_ = std::make_unique<CoordinatorContext>();
  context_->control = control_.get();
  context_->dialog = std::move(setup.dialog);
  context_->workers = setup.workers;
  context_->loadString = std::move(setup.loadString);
  context_->beep = std::move(setup.beep);

  context_->displayMutex.Reset(CreateMutexW(nullptr, FALSE, DisplayMutexName));
  if (!context_->displayMutex.Valid() ||
      !StartThread(*control_, CoordinatorThread, context_.get(), ThreadVariant::Coordinator)) {
    // A failed start leaves nothing behind: the later calls find no coordinator.
    control_.reset();
    context_.reset();
    return false;
  }
  return true;
}

void SearchCoordinator::SetScope(SearchScope scope) {
  if (control_) PostThreadMessageW(control_->threadId, WM_ENGINE_SET_SCOPE, scope, 0);
}

void SearchCoordinator::Prepare(LPCWSTR text) { PostText(WM_ENGINE_PREPARE, text); }

void SearchCoordinator::Find(LPCWSTR text) { PostText(WM_ENGINE_FIND, text); }

void SearchCoordinator::Stop() {
  if (control_) PostThreadMessageW(control_->threadId, WM_ENGINE_STOP, 0, 0);
}

void SearchCoordinator::ResetLevels() {
  if (control_) PostThreadMessageW(control_->threadId, WM_ENGINE_RESET_LEVELS, 0, 0);
}

void SearchCoordinator::PostText(UINT message, LPCWSTR text) {
  if (!control_) return;
  const std::size_t length = WideLength(text);
  if (length == 0) return;
  // The coordinator frees the copy once it has the message.
  auto copy = std::make_unique<WCHAR[]>(length + 1);
  std::copy_n(text, length, copy.get());
  if (PostThreadMessageW(control_->threadId, message, reinterpret_cast<WPARAM>(copy.get()), 0)) copy.release();
}

void SearchCoordinator::Shutdown() {
  if (!control_) return;
  BeginEngineShutdown();
  StopThread(*control_);
  EndEngineShutdown();
  control_.reset();
  context_.reset();  // closes the DisplayMutex
}
