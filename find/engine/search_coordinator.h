// SearchCoordinator: the find dialog's handle on the search engine. It starts
// the coordinator thread (which starts the four workers), hands it the scope,
// the texts the user types (prepare requests, with which the workers narrow
// their candidates early) and the final text (a find request), and stops a
// running search. All of it is posted; nothing here waits for the engine except
// Start's handshake and Shutdown.
//
// The engine answers through the dialog: WM_FIND_RESULT for each hit (from the
// workers), WM_FIND_COMPLETE when a find or a stop has ended in every selected
// worker, WM_FIND_START_FAILED when a worker could not be started.
//
// Example:
//   SearchCoordinator engine;
//   engine.Start(dialogWindow, LoadKindLabel);
//   engine.Prepare(u"ab");
//   engine.Find(u"abc");
//   ...
//   engine.Shutdown();
#pragma once

#include <functional>
#include <memory>

#include "find/engine/dialog_sink.h"
#include "find/engine/engine_messages.h"
#include "platform/unique_handle.h"
#include "find/engine/thread_control.h"
#include "find/engine/worker_table.h"
#include "platform/types.h"
#include "platform/wide_string.h"

// Loads a string of the resource library by id (the kind labels).
using StringLoader = std::function<WideString(UINT id)>;
// Gives the exclamation beep of a second stop (MessageBeep in the program).
using BeepProc = std::function<void(UINT type)>;

// Everything the engine is started with.
struct EngineSetup {
  std::unique_ptr<DialogSink> dialog;  // required
  WorkerTable workers = StandardWorkerTable();
  StringLoader loadString;  // without it the kind labels stay empty
  BeepProc beep;            // MessageBeep when empty
};

// The coordinator's ThreadControl, with the scope it searches.
struct CoordinatorControl : ThreadControl {
  SearchScope scope = SearchScopeAll;  // written and read only on the coordinator thread
};

// The coordinator thread's start argument, owned by the SearchCoordinator.
struct CoordinatorContext {
  CoordinatorControl* control = nullptr;
  std::unique_ptr<DialogSink> dialog;
  UniqueHandle displayMutex;  // DisplayMutex
  WorkerTable workers{};
  StringLoader loadString;
  BeepProc beep;
};

// The name of the DisplayMutex, which a worker holds while it posts the hits of
// one find, so that the hits of two workers never interleave.
inline constexpr LPCWSTR DisplayMutexName = u"QuorixFind_DisplayMutex";

class SearchCoordinator {
 public:
  SearchCoordinator() = default;
  SearchCoordinator(const SearchCoordinator&) = delete;
  SearchCoordinator& operator=(const SearchCoordinator&) = delete;
  ~SearchCoordinator() { Shutdown(); }

  // Starts the engine for the dialog window with the standard workers; the kind
  // labels come through loadString. True once the coordinator thread is ready
  // (its workers start afterwards, on that thread).
  bool Start(HWND dialog, StringLoader loadString);
  // The same with every part given.
  bool Start(EngineSetup setup);

  // Each does nothing while the engine holds no coordinator (never started, or
  // its start failed); texts that are empty are not sent.
  void SetScope(SearchScope scope);
  void Prepare(LPCWSTR text);
  void Find(LPCWSTR text);
  void Stop();
  // The search options have changed: the workers drop the levels they built
  // under the old ones, so the next find scans afresh.
  void ResetLevels();

  // Ends the coordinator thread (which first ends its workers) and releases the
  // DisplayMutex and the records. SearchCancelled is set first, so a running
  // scan, a find's hit posting or the start-up walk over the notes ends at its
  // next item instead of holding the program up.
  void Shutdown();

 private:
  void PostText(UINT message, LPCWSTR text);

  std::unique_ptr<CoordinatorContext> context_;
  std::unique_ptr<CoordinatorControl> control_;
};
