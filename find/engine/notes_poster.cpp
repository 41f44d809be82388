// The note poster.
#include "find/engine/notes_poster.h"

#include <memory>

#include "find/engine/hit_posters.h"
#include "find/engine/note_file_name.h"
#include "find/engine/search_cancelled.h"

void PostNoteHits(const SearchLevel& level, WorkerContext& context, HANDLE, CEOID) {
  if (!context.dialog) return;
  const NoteLabels labels = NoteLabels::Load();
  for (const RecordHit& hit : level.hits) {
    if (IsSearchCancelled()) return;
    auto result = std::make_unique<FindResult>();
    if (hit.notePath && MakeNoteResult(hit.notePath->c_str(), result.get(), labels))
      PostFindResult(*context.dialog, std::move(result));
  }
}
