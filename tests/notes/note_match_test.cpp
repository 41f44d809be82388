// The note matcher over real note files: titles and contents with the case rule,
// whatever the search type; hits that hold their note open for reading; re-tests
// that read the note again from its first byte; and the notes MatcherOps narrowing
// a level cache built from the note file walk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>


#include <string>
#include <vector>

#include "test_store.h"
#include "find/engine/level_cache.h"
#include "find/engine/note_files.h"
#include "find/engine/notes_match.h"
#include "find/records/text_match.h"
#include "note_device.h"
#include "platform/files.h"

namespace {

using notes_test::TypedNote;
using notes_test::WritableNow;
using records_test::ScopedSearchOptions;

// The search text as the worker hands it over: folded unless match case is on.
WideString Typed(WideStringView text, DWORD searchCase) { return searchCase ? WideString(text) : CaseFolded(text); }

bool ReadableNow(const WideString& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

class NoteMatch : public notes_test::NoteDevice {
 protected:
  void SetUp() override {
    NoteDevice::SetUp();
    WriteNote(u"\\My Documents\\Lists\\Shopping.pwi", TypedNote(u"milk and eggs"));
    WriteNote(u"\\My Documents\\Plain.pwi", "Call the Plumber");  // UTF-8 text
    WriteNote(u"\\My Documents\\Empty.pwi", "");
    WriteNote(u"\\My Documents\\a.b.pwi", TypedNote(u"x"));
    WriteNote(u"\\My Documents\\Drawing.pwi", std::string("\x00\x01\x02\xFE ink strokes", 17));
    WriteNote(u"\\My Documents\\Nodot", TypedNote(u"hidden words"));
    WriteNote(u"\\My Documents\\Memo.pwi", TypedNote(u"abc then abd; shoes"));
  }
};

TEST_F(NoteMatch, TitleOrContentWithTheCaseRuleWhateverTheSearchType) {
  struct Case {
    const char16_t* path;
    const char16_t* search;
    DWORD searchCase;
    DWORD searchType;
    bool found;
  };
  const Case cases[] = {
      {u"\\My Documents\\Lists\\Shopping.pwi", u"hop", 0, SearchTypeFieldsOnly, true},  // title
      {u"\\My Documents\\Lists\\Shopping.pwi", u"HOP", 0, SearchTypeFieldsOnly, true},
      {u"\\My Documents\\Lists\\Shopping.pwi", u"HOP", 1, SearchTypeFieldsOnly, false},
      {u"\\My Documents\\Lists\\Shopping.pwi", u"Shop", 1, SearchTypeFieldsOnly, true},
      {u"\\My Documents\\Lists\\Shopping.pwi", u"EGGS", 0, SearchTypeFieldsOnly, true},  // UTF-16 content
      {u"\\My Documents\\Lists\\Shopping.pwi", u"lists", 0, SearchTypeFieldsAndNotes, false},  // the folder is no title
      {u"\\My Documents\\Lists\\Shopping.pwi", u"pwi", 0, SearchTypeFieldsAndNotes, false},    // nor the extension
      {u"\\My Documents\\Plain.pwi", u"plumber", 0, SearchTypeNotesOnly, true},  // UTF-8 content
      {u"\\My Documents\\Plain.pwi", u"plumber", 1, SearchTypeNotesOnly, false},
      {u"\\My Documents\\Plain.pwi", u"Plumber", 1, SearchTypeFieldsOnly, true},
      {u"\\My Documents\\Empty.pwi", u"mpt", 0, SearchTypeFieldsOnly, true},  // an empty note by its title
      {u"\\My Documents\\Empty.pwi", u"milk", 0, SearchTypeFieldsOnly, false},
      {u"\\My Documents\\a.b.pwi", u"a.b", 0, SearchTypeFieldsOnly, true},  // cut at the last dot
      {u"\\My Documents\\Drawing.pwi", u"ink", 0, SearchTypeFieldsOnly, false},  // no text in the ink
      {u"\\My Documents\\Drawing.pwi", u"draw", 0, SearchTypeFieldsOnly, true},
      {u"\\My Documents\\Nodot", u"nodot", 0, SearchTypeFieldsOnly, false},  // no dot: no title
      {u"\\My Documents\\Nodot", u"hidden", 0, SearchTypeFieldsOnly, true},
      {u"\\My Documents\\Missing.pwi", u"miss", 0, SearchTypeFieldsOnly, true},  // the title needs no file
      {u"\\My Documents\\Missing.pwi", u"milk", 0, SearchTypeFieldsOnly, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path) + " for '" + WideToUtf8(c.search) + "' case " + std::to_string(c.searchCase));
    ScopedSearchOptions options(c.searchType, c.searchCase);
    const WideString path = c.path;
    const WideString search = Typed(c.search, c.searchCase);

    EXPECT_EQ(MatchNote(search, path, nullptr, nullptr), c.found);
    RecordHit hit;
    EXPECT_EQ(MatchNote(search, path, nullptr, &hit), c.found);
    if (c.found) {
      EXPECT_EQ(hit.notePath, &path);  // the list's own string
      EXPECT_NE(hit.noteFile, nullptr);
    } else {
      EXPECT_EQ(hit.notePath, nullptr);
      EXPECT_EQ(hit.noteFile, nullptr);
    }
    EXPECT_EQ(hit.recordId, 0u);
    EXPECT_EQ(hit.matchFlags, 0u);
    EXPECT_EQ(hit.recurring, 0);
  }
}

// A hit found while typing keeps its note open for reading; every re-test through
// the open file reads the whole note again from its first byte, and a title that
// stops matching sends the re-test to the content.
TEST_F(NoteMatch, AHitHoldsItsNoteOpenAndReTestsReadItFromTheStart) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const WideString memo = u"\\My Documents\\Memo.pwi";
  const WideString shopping = u"\\My Documents\\Lists\\Shopping.pwi";
  const NoteFileList notes = {memo, shopping};
  NotesMatcherOps ops(notes);

  struct Case {
    const WideString* path;
    const char16_t* found;  // the text of the scan that makes the hit
    std::vector<std::pair<const char16_t*, bool>> retests;
  };
  const Case cases[] = {
      {&memo, u"ab", {{u"abc", true}, {u"abc", true}, {u"abd", true}, {u"abx", false}, {u"abd", true}, {u"memo", true}}},
      // Found by its title; "milk" is only in the content, which is read then.
      {&shopping, u"sho", {{u"shop", true}, {u"milk", true}, {u"shoe", false}, {u"eggs", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(*c.path));
    RecordHit hit;
    ASSERT_TRUE(MatchNote(c.found, *c.path, nullptr, &hit));
    ASSERT_NE(hit.noteFile, nullptr);
    ASSERT_NE(hit.noteFile->Handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WritableNow(*c.path));  // shared for reading only while the hit holds it
    EXPECT_TRUE(ReadableNow(*c.path));

    for (const auto& [text, expected] : c.retests) {
      SCOPED_TRACE(WideToUtf8(text));
      EXPECT_EQ(ops.Recheck(text, hit), expected);
    }
    RecordHit copy = hit;  // a longer text keeps the hit: the copy shares the file
    hit = RecordHit{};
    EXPECT_FALSE(WritableNow(*c.path));
    EXPECT_TRUE(ops.Recheck(c.found, copy));
    copy = RecordHit{};
    EXPECT_TRUE(WritableNow(*c.path));  // closed with its last holder
  }
}

TEST_F(NoteMatch, ANoteThatCouldNotBeOpenedMatchesOnlyByItsTitle) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const NoteFileList notes = {u"\\My Documents\\Missing.pwi"};
  NotesMatcherOps ops(notes);
  SearchLevel level{u"miss", false, {}, {}};
  ops.ScanFresh(level, false);
  EXPECT_TRUE(level.scanned);
  ASSERT_EQ(level.hits.size(), 1u);
  ASSERT_NE(level.hits[0].noteFile, nullptr);
  EXPECT_EQ(level.hits[0].noteFile->Handle(), INVALID_HANDLE_VALUE);

  // The note appears later: a re-test that needs the content opens it again, and
  // the hit keeps that open.
  WriteNote(u"\\My Documents\\Missing.pwi", TypedNote(u"missing milk"));
  EXPECT_TRUE(ops.Recheck(u"missi", level.hits[0]));
  EXPECT_TRUE(ops.Recheck(u"missing m", level.hits[0]));
  EXPECT_NE(level.hits[0].noteFile->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ops.Recheck(u"missing x", level.hits[0]));
}

// Lowers the process's soft limit on open descriptors for one test, so that
// exactly room more descriptors can be opened.
class ScopedDescriptorRoom {
 public:
  explicit ScopedDescriptorRoom(rlim_t room) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit tight = saved_;
    // Descriptors take the lowest free numbers below the limit.
    rlim_t limit = 0;
    for (rlim_t free = 0; free < room; ++limit) free += ::fcntl(static_cast<int>(limit), F_GETFD) == -1;
    tight.rlim_cur = limit;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  }
  ~ScopedDescriptorRoom() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  ScopedDescriptorRoom(const ScopedDescriptorRoom&) = delete;
  ScopedDescriptorRoom& operator=(const ScopedDescriptorRoom&) = delete;

 private:
  rlimit saved_{};
};

// Notes are read into one buffer that the thread reuses: a note larger than
// it is read whole, and a short note read after a long one is searched for
// its own bytes only, never for what the long one left behind; a re-test after
// the note changed reads what it holds now.
TEST_F(NoteMatch, EachNoteIsReadWholeIntoTheReusedBufferAndNothingMore) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const WideString large = u"\\My Documents\\Large.pwi";
  const WideString small = u"\\My Documents\\Small.pwi";
  WriteNote(large, std::string(300 << 10, 'x') + " needle at the end");
  WriteNote(small, "short");
  struct Case {
    const WideString* path;
    const char16_t* search;
    bool found;
  };
  const Case cases[] = {
      {&large, u"needle", true}, {&small, u"needle", false}, {&small, u"short", true},
      {&large, u"the end", true}, {&small, u"xx", false},  {&large, u"short", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(*c.path) + " for " + WideToUtf8(c.search));
    EXPECT_EQ(MatchNote(c.search, *c.path, nullptr, nullptr), c.found);
  }

  RecordHit hit;
  ASSERT_TRUE(MatchNote(u"needle", large, nullptr, &hit));
  NotesMatcherOps ops(NoteFileList{large});
  hit.noteFile.reset();  // let the note be written again
  WriteNote(large, "needle");  // shrunk: nothing of the long note may stay
  ASSERT_TRUE(MatchNote(u"needle", large, nullptr, &hit));
  EXPECT_FALSE(ops.Recheck(u"needle at", hit));
  EXPECT_TRUE(ops.Recheck(u"needle", hit));
}

// A note changed on the host between two keystrokes: a hit found by a scan's
// first read is read again from its first byte at each re-test, and sees each
// new content written into the open file, longer or shorter. A note replaced by
// another file (renamed over it) is re-tested through the file the hit holds
// open, while a new scan opens and reads the replacement.
TEST_F(NoteMatch, ANoteChangedBetweenKeystrokesIsReadAgain) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const WideString path = u"\\My Documents\\Week.pwi";
  WriteNote(path, "plan for monday");
  const NoteFileList notes = {path};
  NotesMatcherOps ops(notes);
  SearchLevel level{u"mon", false, {}, {}};
  ops.ScanFresh(level, false);
  ASSERT_EQ(level.hits.size(), 1u);
  RecordHit& hit = level.hits.front();
  struct Step {
    const char* content;  // written into the note before the re-test; null: left as it is
    const char16_t* text;
    bool found;
  };
  const Step steps[] = {
      {nullptr, u"monday", true},
      {"a longer plan: tuesday, then monday and friday", u"friday", true},
      {nullptr, u"tuesday", true},
      {"monday", u"monday", true},
      {"mon", u"monday", false},  // shorter than the note read before: nothing of it stays
      {"", u"mon", false},
      {"back on monday", u"monday", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.content ? step.content : "(unchanged)") + " for " + WideToUtf8(step.text));
    if (step.content) WriteNote(path, step.content);
    EXPECT_EQ(ops.Recheck(step.text, hit), step.found);
  }

  const std::filesystem::path host = device_.fs() / "My Documents" / "Week.pwi";
  notes_test::WriteHostFile(device_.fs() / "Week.new", "a note about sunday");
  std::filesystem::rename(device_.fs() / "Week.new", host);
  EXPECT_TRUE(ops.Recheck(u"monday", hit)) << "the hit's open file is the note it found";
  EXPECT_FALSE(ops.Recheck(u"sunday", hit));
  SearchLevel fresh{u"sunday", false, {}, {}};
  ops.ScanFresh(fresh, false);
  EXPECT_EQ(fresh.hits.size(), 1u) << "a new scan reads the note now at the path";
}

// Many notes match by their title and stay open; the notes that match only by
// content come after them in the list and must still be read and found. Each open
// note costs one descriptor, so the room for 140 finds all 120.
TEST_F(NoteMatch, ContentMatchesAreFoundBehindManyOpenTitleHits) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  NoteFileList notes;
  for (int i = 0; i < 100; ++i) notes.push_back(u"\\My Documents\\Cart " + Utf8ToWide(std::to_string(i)) + u".pwi");
  for (int i = 0; i < 20; ++i) notes.push_back(u"\\My Documents\\Note " + Utf8ToWide(std::to_string(i)) + u".pwi");
  for (const WideString& path : notes) {
    WriteNote(path, TypedNote(path.find(u"Note") != WideString::npos ? u"the cart is full" : u"nothing"));
  }
  NotesMatcherOps ops(notes);
  SearchLevel level{u"cart", false, {}, {}};
  {
    ScopedDescriptorRoom room(140);
    ops.ScanFresh(level, false);
  }
  EXPECT_EQ(level.hits.size(), notes.size());
  std::size_t open = 0;
  for (const RecordHit& hit : level.hits) open += hit.noteFile && hit.noteFile->IsOpen();
  EXPECT_EQ(open, level.hits.size()) << "every hit holds its note open";
}

// With no descriptor left a title hit holds a failed open; once descriptors are
// free again, a longer text that only the content holds still finds the note.
TEST_F(NoteMatch, AHitWhoseOpenFailedIsReadOnceDescriptorsAreFree) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer runtime opens a pipe of its own to check an object's type
  // before it trusts it; with no descriptor left it reports every such check as
  // a fault. The normal build runs this test.
  GTEST_SKIP() << "leaves no descriptor for the sanitizer runtime's own checks";
#endif
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const NoteFileList notes = {u"\\My Documents\\Memo.pwi"};
  NotesMatcherOps ops(notes);
  SearchLevel level{u"mem", false, {}, {}};
  {
    ScopedDescriptorRoom room(0);
    ops.ScanFresh(level, false);
  }
  ASSERT_EQ(level.hits.size(), 1u);
  EXPECT_FALSE(level.hits[0].noteFile->IsOpen()) << "the open had no descriptor";
  EXPECT_TRUE(ops.Recheck(u"abd", level.hits[0]));  // only in the content
}

// A named pipe named like a note: testing its content must not wait for a writer
// (the worker could never be stopped); it matches only by its title.
TEST_F(NoteMatch, ANamedPipeNamedLikeANoteIsRefusedAtOnce) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const auto pipe = device_.fs() / "My Documents" / "Pipe.pwi";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const WideString path = u"\\My Documents\\Pipe.pwi";
  auto test = std::async(std::launch::async, [&] { return MatchNote(u"words", path, nullptr, nullptr); });
  if (test.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the content test is still waiting in open after 5 s";
    // Give the pipe a writer so the waiting open returns and the test can end.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    test.wait();
    if (writer >= 0) ::close(writer);
    return;
  }
  EXPECT_FALSE(test.get());
  EXPECT_TRUE(MatchNote(u"pip", path, nullptr, nullptr));
}

// Typing "sh", "sho" and then "x" over the walked notes: the first level is a full
// scan in walk order, the second re-tests its hits, and the notes of the hits stay
// open exactly as long as a level holds them.
TEST_F(NoteMatch, LevelsOverTheWalkedNotesHoldTheirHitsOpen) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  WriteNote(u"\\My Documents\\Errands.pwi", TypedNote(u"shoes, shelf"));
  WriteNote(u"\\My Documents\\Work\\Ship.pwi", TypedNote(u"on friday"));
  WriteNote(u"\\My Documents\\Work\\Sail.pwi", TypedNote(u"the ship leaves"));
  WriteNote(u"\\Storage Card\\My Documents\\Card.pwi", TypedNote(u"short list"));
  NoteFileList notes;
  CollectAllNoteFiles(notes);
  NotesMatcherOps ops(notes);

  const auto pathsOf = [](const SearchLevel& level) {
    std::vector<std::string> paths;
    for (const RecordHit& hit : level.hits) paths.push_back(WideToUtf8(*hit.notePath));
    return paths;
  };
  LevelCache cache;
  UpdateLevels(cache, ops, u"sh", false);
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache[0].scanned);
  EXPECT_EQ(pathsOf(cache[0]), (std::vector<std::string>{
                                   "\\My Documents\\Errands.pwi",
                                   "\\My Documents\\Memo.pwi",
                                   "\\My Documents\\Lists\\Shopping.pwi",
                                   "\\My Documents\\Work\\Sail.pwi",
                                   "\\My Documents\\Work\\Ship.pwi",
                                   "\\Storage Card\\My Documents\\Card.pwi",
                               }));
  for (const RecordHit& hit : cache[0].hits) {
    // Every hit points into the worker's own list.
    EXPECT_GE(hit.notePath, notes.data());
    EXPECT_LT(hit.notePath, notes.data() + notes.size());
  }

  UpdateLevels(cache, ops, u"sho", false);
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(pathsOf(cache[1]), (std::vector<std::string>{
                                   "\\My Documents\\Errands.pwi",
                                   "\\My Documents\\Memo.pwi",
                                   "\\My Documents\\Lists\\Shopping.pwi",
                                   "\\Storage Card\\My Documents\\Card.pwi",
                               }));
  EXPECT_FALSE(WritableNow(u"\\My Documents\\Work\\Sail.pwi"));  // still held by the "sh" level
  EXPECT_TRUE(WritableNow(u"\\My Documents\\Plain.pwi"));        // never matched, never kept open

  UpdateLevels(cache, ops, u"x", false);  // shares no prefix: both levels go, "x" is scanned at once
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache[0].scanned);
  EXPECT_EQ(pathsOf(cache[0]), std::vector<std::string>{"\\My Documents\\a.b.pwi"});
  for (const WideString& path : notes) {
    EXPECT_EQ(WritableNow(path), path != u"\\My Documents\\a.b.pwi") << WideToUtf8(path);
  }
}

}  // namespace
