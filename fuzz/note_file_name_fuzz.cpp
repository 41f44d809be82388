// Fuzz target: note and alarm-note file names, as the notes worker finds them on
// the device: the bytes are a UTF-16 path (so any unit, paired or not, can occur)
// that becomes a NoteFileInfo, its alarm text and a results row. The stamp and id
// readers also get the bytes directly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "find/engine/note_file_name.h"
#include "fuzz_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  // The row's labels and the alarm text's format come from the resource library,
  // looked up once as the note poster does for a whole find.
  quorix::fuzzing::LoadResourceLibrary();
  return 0;
}

namespace {

const NoteRowTexts& RowTexts() {
  static const NoteRowTexts texts = NoteRowTexts::Load();
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  WideString path(size / sizeof(WCHAR), u'\0');
  if (!path.empty()) std::memcpy(path.data(), data, path.size() * sizeof(WCHAR));

  ParseAlarmStamp(path);
  ParseAlarmId(path);

  NoteFileInfo info;
  if (ParseNoteFileName(info, path.c_str())) NoteDateText(info, RowTexts());

  auto result = std::make_unique<FindResult>();
  const bool made = MakeNoteResult(path.c_str(), RowTexts(), result.get());
  const bool empty = path.empty() || path[0] == u'\0';
  if (made == empty) {
    std::fprintf(stderr, "note_file_name_fuzz: MakeNoteResult answered %d for a path that is %sempty\n", made,
                 empty ? "" : "not ");
    std::abort();
  }
  return 0;
}
