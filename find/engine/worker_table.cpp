// The standard worker table.
#include "find/engine/worker_table.h"

#include "find/engine/appointment_poster.h"
#include "find/engine/hit_posters.h"
#include "find/engine/idle_worker.h"
#include "find/engine/notes_poster.h"
#include "find/engine/notes_worker.h"
#include "find/engine/record_worker.h"
#include "find/records/appointment_results.h"
#include "find/records/record_store.h"

// Keeps one constant table of worker rows, built on the first call, and derives from it by-value
// tables whose out-of-scope workers run an idle procedure.
const WorkerTable& StandardWorkerTable() {
  // A row's position is its worker index, which ScopedWorkerTable pairs with ScopeBit, so the
  // order matters.
  static const WorkerTable table = {{
      // The notes' rows are made by the poster itself (MakeNoteResult), not by a BuildResultProc.
      {u"QF_NotesThread", u"", 63654, 0, false, NotesWorkerThread, nullptr, PostNoteHits},
      {u"QF_AppointmentsThread", AppointmentsDatabaseName, 63656, AllDayAppointmentLabelId, true, RecordWorkerThread, nullptr, PostAppointmentHits},
      {u"QF_ContactsThread", ContactsDatabaseName, 63658, 0, true, RecordWorkerThread, BuildResult, PostRecordHits},
      {u"QF_TasksThread", TasksDatabaseName, 63660, 0, true, RecordWorkerThread, BuildResult, PostRecordHits},
  }};
  return table;
}

WorkerTable ScopedWorkerTable(SearchScope scope) {
  WorkerTable table = StandardWorkerTable();
  for (int index = 0; index < WorkerCount; ++index) {
    // Only the procedure in the copy changes, so indexes and names hold. With just ScopeBit(2)
    // set, rows 0, 1 and 3 go idle and contacts keeps RecordWorkerThread.
    if (!(scope & ScopeBit(index))) table[index].procedure = IdleWorkerThread;
  }
  return table;
}
