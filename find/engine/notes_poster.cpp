// The note poster.
#include "find/engine/notes_poster.h"

#include <memory>

#include "find/engine/note_file_name.h"

void PostNoteHits(const SearchLevel& level, WorkerContext&, ResultOutlet& outlet, HANDLE, CEOID) {
  // The rows' texts are looked up in the resource library once for the whole find.
  const NoteRowTexts texts = NoteRowTexts::Load();
  for (const RecordHit& hit : level.hits) {
    if (!outlet.Open()) return;
    auto result = std::make_unique<FindResult>();
    if (hit.notePath && MakeNoteResult(hit.notePath->c_str(), texts, result.get()))
      outlet.Take(std::move(result));
  }
}
