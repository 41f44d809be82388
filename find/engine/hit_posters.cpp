// The record hit poster and the contact and task result builder.
#include "find/engine/hit_posters.h"

#include "find/engine/engine_messages.h"
#include "find/engine/record_search_context.h"
#include "find/records/contact_task_result.h"

// Rows leave in the order of the level's hits, each handed over as soon as it is built, so rows
// already taken stay taken when the outlet closes midway.
void PostRecordHits(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                    CEOID storeId) {
  if (!context.buildResult) return;
  for (const RecordHit& hit : level.hits) {
    if (!outlet.Open()) return;
    if (auto result = context.buildResult(context, store, storeId, hit.recordId)) outlet.Take(std::move(result));
  }
}

std::unique_ptr<FindResult> BuildResult(const WorkerContext& context, HANDLE store, CEOID storeId, CEOID recordId) {
  ItemKind kind;
  // The kind is settled before anything is allocated, so another worker's context gets null
  // without its store being touched.
  if (context.index == ContactsWorker)
    kind = ItemKind::Contact;
  else if (context.index == TasksWorker)
    kind = ItemKind::Task;
  else
    return nullptr;

  auto result = std::make_unique<FindResult>();
  result->item = recordId;
  result->kind = kind;
  result->label = context.kindLabel;
  // When the record gives nothing, the half-filled result is destroyed here and the poster sees
  // only null.
  if (!BuildContactOrTaskResult(MakeRecordSearchContext(context), store, storeId, recordId, *result)) return nullptr;
  return result;
}
