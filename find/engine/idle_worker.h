// A search worker that has nothing to search: it opens no store and walks no
// folder, and serves requests like every worker, answering each with no hits.
// It stands in for the workers of kinds that a client whose scope is set once,
// before its first request, will never ask for (see ScopedWorkerTable), so that
// starting the engine costs that client nothing for them.
#pragma once

#include "platform/types.h"

// Thread procedure; the argument is the worker's WorkerContext.
DWORD IdleWorkerThread(LPVOID argument);
