// The record hit poster and the contact and task result builder.
#include "find/engine/hit_posters.h"

#include "find/engine/engine_messages.h"
#include "find/engine/record_search_context.h"
#include "find/engine/search_cancelled.h"
#include "find/records/contact_task_result.h"

// Hits become heap results that are posted to the dialog one at a time. PostRecordHits walks a
// level and calls the context's builder, which for contacts and tasks can be BuildResult, then
// passes ownership on through PostFindResult.
void PostFindResult(const DialogSink& dialog, std::unique_ptr<FindResult> result) {
  // Ownership is given up only after a successful post. The dialog may already have freed the
  // result by then, which does no harm, since release() only drops the pointer.
  if (dialog.Post(WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.get()))) result.release();
}

void PostRecordHits(const SearchLevel& level, WorkerContext& context, HANDLE store, CEOID storeId) {
  if (!context.buildResult || !context.dialog) return;
  for (const RecordHit& hit : level.hits) {
    // Rows posted before a stop are not taken back.
    if (IsSearchCancelled()) return;
    if (auto result = context.buildResult(context, store, storeId, hit.recordId))
      PostFindResult(*context.dialog, std::move(result));
  }
}

std::unique_ptr<FindResult> BuildResult(const WorkerContext& context, HANDLE store, CEOID storeId, CEOID recordId) {
  ItemKind kind;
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
  // On failure the partly filled result is freed here, and PostRecordHits moves on to the next
  // hit.
  if (!BuildContactOrTaskResult(MakeRecordSearchContext(context), store, storeId, recordId, *result)) return nullptr;
  return result;
}
