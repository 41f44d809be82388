// The notes worker thread.
#include "find/engine/notes_worker.h"

#include "find/engine/note_files.h"
#include "find/engine/notes_match.h"
#include "find/engine/worker_context.h"
#include "find/engine/worker_loop.h"

DWORD NotesWorkerThread(LPVOID argument) {
  if (!argument) return 0;
  WorkerContext& context = *static_cast<WorkerContext*>(argument);

  NoteFileList notes;
  CollectAllNoteFiles(notes);
  NotesMatcherOps ops(notes);
  ServeWorkerRequests(context, ops, nullptr, 0);

  // The cached hits point into the list and hold notes open: they go first.
  context.slot->cache.clear();
  return 0;
}
