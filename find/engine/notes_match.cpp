// The note matcher and the notes MatcherOps.
#include "find/engine/notes_match.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "find/engine/notes_scan.h"
#include "find/engine/search_cancelled.h"
#include "find/records/ink_match.h"
#include "find/records/text_match.h"
#include "platform/files.h"

namespace {

// The longest title a note name gives (the platform's path limit less the zero).
constexpr std::size_t TitleLimit = MAX_PATH - 1;

WideStringView SearchTitle(WideStringView path) {
  const std::size_t backslash = path.rfind(u'\\');
  if (backslash == WideStringView::npos) return {};
  const WideStringView name = path.substr(backslash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == WideStringView::npos || dot > TitleLimit) return {};
  return name.substr(0, dot);
}

// The note opened for reading, shared so that other programs can still read it
// while a hit holds it. Held even when the open failed.
HANDLE OpenNoteHandle(const WideString& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

std::shared_ptr<SharedFile> OpenNote(const WideString& path) {
  return std::make_shared<SharedFile>(OpenNoteHandle(path));
}

// A reused buffer grows to hold the largest note read; one beyond this size is
// let go after its test rather than kept for the thread's life.
constexpr std::size_t NoteBufferStart = 64 << 10;
constexpr std::size_t NoteBufferKept = 1 << 20;

// Reads the whole note, from its first byte, into the thread's reused buffer:
// one read for a note that fits, with no look at its size first. A note
// re-tested through a hit's open file has been read before and is rewound
// first; one just opened stands at its start. Empty when it cannot be read or
// holds no bytes.
std::span<const BYTE> ReadWholeNote(HANDLE file, bool justOpened, std::vector<BYTE>& buffer) {
  if (!justOpened && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return {};
  std::size_t filled = 0;
  for (;;) {
    if (filled == buffer.size()) buffer.resize(std::max(NoteBufferStart, buffer.size() * 2));
    const DWORD room = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - filled, std::numeric_limits<DWORD>::max()));
    DWORD read = 0;
    if (!ReadFile(file, buffer.data() + filled, room, &read, nullptr)) return {};
    filled += read;
    // A read that leaves room has met the end of the note.
    if (read < room) break;
  }
  return std::span<const BYTE>(buffer.data(), filled);
}

// Searches the note's text, read whole. A note that cannot be read, is empty or
// holds no text does not match.
bool ContentContains(HANDLE file, bool justOpened, WideStringView text) {
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  thread_local std::vector<BYTE> buffer;
  bool found = false;
  try {
    const std::span<const BYTE> bytes = ReadWholeNote(file, justOpened, buffer);
    found = !bytes.empty() && MatchInkText(bytes.data(), static_cast<DWORD>(bytes.size()), text);
  } catch (const std::bad_alloc&) {
    found = false;  // no memory for the note: no content match
  }
  if (buffer.size() > NoteBufferKept) std::vector<BYTE>().swap(buffer);
  return found;
}

}  // namespace

bool MatchNote(const WideString& text, const WideString& notePath, const std::shared_ptr<SharedFile>& file,
               RecordHit* hit) {
  const auto givenOrOpened = [&] { return file ? file : OpenNote(notePath); };
  if (TextContains(SearchTitle(notePath), text)) {
    if (hit) {
      hit->notePath = &notePath;
      hit->noteFile = givenOrOpened();
    }
    return true;
  }

  const std::shared_ptr<SharedFile> note = givenOrOpened();
  // A hit whose note could not be opened when it matched (no descriptor was left,
  // say) tries again, so that it is still tested by content as the text grows.
  if (file && !note->IsOpen()) note->Replace(OpenNoteHandle(notePath));
  if (!ContentContains(note->Handle(), !file, text)) return false;
  if (hit) {
    hit->notePath = &notePath;
    hit->noteFile = note;
  }
  return true;
}

void NotesMatcherOps::ScanFresh(SearchLevel& level, bool forFind) {
  level.scanned = true;
  Scan(level, forFind);
}

void NotesMatcherOps::Scan(SearchLevel& level, bool /*forFind*/) {
  // Each test touches only its own note and hit, and the layer's file calls may
  // come from several threads at once.
  ScanNotesInOrder(
      notes_.size(), [&](std::size_t i, RecordHit& hit) { return MatchNote(level.text, notes_[i], nullptr, &hit); },
      level.hits);
}

bool NotesMatcherOps::Recheck(const WideString& text, RecordHit& hit) {
  if (!hit.notePath) return false;
  return MatchNote(text, *hit.notePath, hit.noteFile, nullptr);
}

bool NotesMatcherOps::RecheckHits(const SearchLevel& previous, SearchLevel& added) {
  // Each re-test touches only its own hit's note (its handle, or the one opened
  // again in place of a failed open), so hits may be re-tested at once.
  const RecordHitList& earlier = previous.hits;
  return ScanNotesInOrder(
      earlier.size(),
      [&](std::size_t i, RecordHit& hit) {
        hit = earlier[i];
        return Recheck(added.text, hit);
      },
      added.hits, IsSearchCancelled);
}

void NotesMatcherOps::ReleaseHits(RecordHitList& hits) {
  // Closing a note is a host call or two, and the closes of a level with many
  // hits go faster shared out, each thread letting go of its runs of hits (the
  // shared scan, with a test that matches nothing). A hit whose note an older
  // level holds too closes nothing, so only the notes held by this level alone
  // count; the count only decides whether threads are worth starting.
  const auto closes = static_cast<std::size_t>(std::count_if(
      hits.begin(), hits.end(), [](const RecordHit& hit) { return hit.noteFile && hit.noteFile.use_count() == 1; }));
  if (NoteScanThreads(closes, std::thread::hardware_concurrency()) > 1) {
    try {
      RecordHitList none;
      ScanNotesInOrder(
          hits.size(),
          [&](std::size_t i, RecordHit&) {
            hits[i].noteFile.reset();
            return false;
          },
          none);
    } catch (const std::bad_alloc&) {
      // No room to share the closes out: the list is emptied below, note by note.
    }
  }
  hits.clear();
}
