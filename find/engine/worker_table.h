// The fixed table of the four search workers: for each index its name, record
// store, kind label, use of categories, thread procedure, result builder and hit
// poster. The coordinator takes a table when it starts, so that another set of
// thread procedures can stand in for the standard ones.
#pragma once

#include <array>

#include "find/engine/engine_messages.h"
#include "find/engine/worker_context.h"
#include "platform/kernel.h"

struct WorkerTableEntry {
  LPCWSTR name;       // the thread's name, e.g. "QF_NotesThread"
  LPCWSTR storeName;  // record database name; empty for the notes
  UINT labelId;       // string id of the kind label in the resource library
  UINT allDayLabelId;  // appointments: string id of the all-day events' label; 0 elsewhere
  bool usesCategories;
  LPTHREAD_START_ROUTINE procedure;
  BuildResultProc buildResult;  // null where the kind has none
  PostHitsProc postHits;        // null where the kind posts nothing yet
};

using WorkerTable = std::array<WorkerTableEntry, WorkerCount>;

// The standard table, in index order: notes, appointments, contacts, tasks.
const WorkerTable& StandardWorkerTable();

// The standard table for a client that sets its scope once, before its first
// request, and never changes it (the command-line search): the workers of the
// kinds outside scope are idle workers, which open and walk nothing at start-up.
// The find tool, whose scope changes while it runs, keeps the standard table.
WorkerTable ScopedWorkerTable(SearchScope scope);
