// The standard worker table.
//
// The notes search and the appointment poster are not part of the engine yet:
// until they are, the notes worker runs over an empty store, and the
// appointments worker matches and caches but posts nothing.
#include "find/engine/worker_table.h"

#include "find/engine/empty_store_worker.h"
#include "find/engine/hit_posters.h"
#include "find/engine/record_worker.h"
#include "find/records/record_store.h"

const WorkerTable& StandardWorkerTable() {
  static const WorkerTable table = {{
      {u"QF_NotesThread", u"", 63654, false, EmptyStoreWorkerThread, nullptr, nullptr},
      {u"QF_AppointmentsThread", AppointmentsDatabaseName, 63656, true, RecordWorkerThread, nullptr, nullptr},
      {u"QF_ContactsThread", ContactsDatabaseName, 63658, true, RecordWorkerThread, BuildResult, PostRecordHits},
      {u"QF_TasksThread", TasksDatabaseName, 63660, true, RecordWorkerThread, BuildResult, PostRecordHits},
  }};
  return table;
}
