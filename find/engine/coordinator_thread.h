// The coordinator thread: it starts the four workers, turns each dialog request
// into one request per selected worker, keeps at most one request in flight per
// worker (the rest wait in its RequestQueue), and tells the dialog when a find or
// a stop has ended in every selected worker.
#pragma once

#include "platform/types.h"

// Thread procedure; the argument is the CoordinatorContext.
DWORD CoordinatorThread(LPVOID argument);
