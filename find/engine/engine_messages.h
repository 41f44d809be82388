// The messages that carry a search between the find dialog, the coordinator
// thread and the four search workers, with their fixed numbers, and the
// SearchScope bits that select the workers.
//
// Window messages go to the dialog window; thread messages travel through the
// thread queues. WM_ENGINE_STOP and WM_WORKER_PREPARE share 2427: the first only
// ever reaches the coordinator's queue, the second only a worker's.
#pragma once

#include "platform/kernel.h"
#include "platform/types.h"

// Engine to dialog window (PostMessageW).
constexpr UINT WM_FIND_START_FAILED = 2224;  // wParam 0, lParam 0
constexpr UINT WM_FIND_COMPLETE = 2226;      // wParam 0, lParam 0
constexpr UINT WM_FIND_RESULT = 2227;        // lParam: a heap FindResult, owned by the dialog from then on
// A worker could not read all of its store for the find whose hits it has just
// posted. wParam: the records it stepped over because they could not be read;
// lParam: the error that kept its database from opening, 0 when it opened.
constexpr UINT WM_FIND_UNREAD = 2228;

// SearchCoordinator to its own thread.
constexpr UINT WM_ENGINE_START_WORKERS = 2324;

// Dialog to coordinator. The texts are heap copies (new WCHAR[]) that the
// coordinator frees.
constexpr UINT WM_ENGINE_PREPARE = 2424;    // wParam: text
constexpr UINT WM_ENGINE_SET_SCOPE = 2425;  // wParam: SearchScope mask
constexpr UINT WM_ENGINE_FIND = 2426;       // wParam: text
constexpr UINT WM_ENGINE_STOP = 2427;
// The search options have changed: every worker drops its levels.
constexpr UINT WM_ENGINE_RESET_LEVELS = 2430;

// Coordinator to worker. lParam points at the text of the coordinator's
// SearchRequest, which stays valid until the worker has answered.
constexpr UINT WM_WORKER_PREPARE = 2427;
constexpr UINT WM_WORKER_FIND = 2428;
constexpr UINT WM_WORKER_RESET = 2429;

// Worker to coordinator; wParam is the worker's index.
constexpr UINT WM_WORKER_PREPARED = 2524;
constexpr UINT WM_WORKER_FOUND = 2525;

// The kinds to search, one bit per worker; the bit of worker i is 1 << i.
using SearchScope = DWORD;
constexpr SearchScope SearchScopeNotes = 1;
constexpr SearchScope SearchScopeAppointments = 2;
constexpr SearchScope SearchScopeContacts = 4;
constexpr SearchScope SearchScopeTasks = 8;
constexpr SearchScope SearchScopeAll = 15;

constexpr int WorkerCount = 4;

// Worker indexes, also the position of each worker everywhere in the engine.
constexpr int NotesWorker = 0;
constexpr int AppointmentsWorker = 1;
constexpr int ContactsWorker = 2;
constexpr int TasksWorker = 3;

constexpr SearchScope ScopeBit(int workerIndex) { return SearchScope{1} << workerIndex; }
