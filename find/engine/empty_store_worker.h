// A search worker over a store that holds nothing: it keeps the whole worker
// contract (set-up, ready event, an answer to every prepare and find, end on
// WM_QUIT) and finds nothing. It serves the kinds whose own store access is not
// part of the engine yet, so that every path of the coordinator runs for real.
#pragma once

#include "platform/types.h"

// Thread procedure; the argument is the worker's WorkerContext.
DWORD EmptyStoreWorkerThread(LPVOID argument);
