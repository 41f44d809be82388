// The standard worker table.
//
// The notes search is not part of the engine yet: until it is, the notes worker
// runs over an empty store.
#include "find/engine/worker_table.h"

#include "find/engine/appointment_poster.h"
#include "find/engine/empty_store_worker.h"
#include "find/engine/hit_posters.h"
#include "find/engine/record_worker.h"
#include "find/records/appointment_results.h"
#include "find/records/record_store.h"

const WorkerTable& StandardWorkerTable() {
  static const WorkerTable table = {{
      {u"QF_NotesThread", u"", 63654, 0, false, EmptyStoreWorkerThread, nullptr, nullptr},
      {u"QF_AppointmentsThread", AppointmentsDatabaseName, 63656, AllDayAppointmentLabelId, true, RecordWorkerThread, nullptr, PostAppointmentHits},
      {u"QF_ContactsThread", ContactsDatabaseName, 63658, 0, true, RecordWorkerThread, BuildResult, PostRecordHits},
      {u"QF_TasksThread", TasksDatabaseName, 63660, 0, true, RecordWorkerThread, BuildResult, PostRecordHits},
  }};
  return table;
}
