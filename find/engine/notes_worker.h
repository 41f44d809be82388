// The notes worker: the search worker of the note files. At start-up it collects
// the path of every note file once (the personal folder's tree, then each storage
// card's); notes created later are found only by the next start. It then serves
// requests like every worker, matching titles and converted ink, until WM_QUIT.
#pragma once

#include "platform/types.h"

// Thread procedure; the argument is the worker's WorkerContext (index 0).
DWORD NotesWorkerThread(LPVOID argument);
