// The appointment poster: every hit of the final level becomes the rows of the
// appointment and of its matching changed occurrences.
#include "find/engine/appointment_poster.h"

#include "find/engine/record_search_context.h"
#include "find/records/appointment_results.h"

void PostAppointmentHits(const SearchLevel& level, WorkerContext& context, ResultOutlet& outlet, HANDLE store,
                         CEOID storeId) {
  const RecordSearchContext records = MakeRecordSearchContext(context);
  const AppointmentLabels labels{context.kindLabel, context.allDayLabel};
  for (const RecordHit& hit : level.hits) {
    if (!outlet.Open()) return;
    FindResultList results;
    if (!BuildAppointmentResults(records, labels, context.searchText, store, storeId, hit.recordId, hit.matchFlags,
                                 results)) {
      continue;
    }
    for (std::unique_ptr<FindResult>& result : results) outlet.Take(std::move(result));
  }
}
