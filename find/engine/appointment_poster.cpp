// The appointment poster and the two appointment labels it hands the builder.
#include "find/engine/appointment_poster.h"

#include "find/engine/hit_posters.h"
#include "find/engine/record_search_context.h"
#include "find/engine/search_cancelled.h"
#include "find/records/appointment_results.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace {

WideString ResourceText(HMODULE library, UINT id) {
  if (!library) return WideString();
  return WideString(WideView(reinterpret_cast<LPCWSTR>(LoadStringW(library, id, nullptr, 0))));
}

// Loaded from the resource library on first use and kept for the life of the
// program. The program has loaded the library by then.
const AppointmentLabels& Labels() {
  static const AppointmentLabels labels = [] {
    const HMODULE library = GetModuleHandleW(u"quorixres");
    return AppointmentLabels{ResourceText(library, TimedAppointmentLabelId),
                             ResourceText(library, AllDayAppointmentLabelId)};
  }();
  return labels;
}

}  // namespace

void PostAppointmentHits(const SearchLevel& level, WorkerContext& context, HANDLE store, CEOID storeId) {
  if (!context.dialog) return;
  const RecordSearchContext records = MakeRecordSearchContext(context);
  for (const RecordHit& hit : level.hits) {
    if (IsSearchCancelled()) return;
    FindResultList results;
    if (!BuildAppointmentResults(records, Labels(), context.searchText, store, storeId, hit.recordId, hit.matchFlags,
                                 results)) {
      continue;
    }
    for (std::unique_ptr<FindResult>& result : results) PostFindResult(*context.dialog, std::move(result));
  }
}
