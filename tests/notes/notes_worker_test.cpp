// The notes worker behind the real coordinator: note files on a device become
// note rows (kind, label, title, alarm text, the parsed name they own) in walk
// order; the notes are closed again once a find is done; the file list is taken
// once, when the worker starts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "find/engine/engine_messages.h"
#include "find/engine/note_file_name.h"
#include "find/engine/notes_poster.h"
#include "find/engine/result_outlet.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "note_device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/unique_handle.h"

namespace {

using notes_test::TypedNote;

// What the dialog received: the results, taken over as the dialog would, and the
// number of finished finds.
class ReceivedRows {
 public:
  void Take(std::unique_ptr<FindResult> result) {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
  }
  void Complete() {
    std::lock_guard lock(mutex_);
    ++completions_;
    changed_.notify_all();
  }
  // False (and a test failure) when the engine never reports the find's end.
  bool WaitForCompletions(int count) {
    std::unique_lock lock(mutex_);
    // A guard against a broken engine only; a working one answers at once.
    if (changed_.wait_for(lock, std::chrono::seconds(120), [&] { return completions_ >= count; })) return true;
    ADD_FAILURE() << "the find never completed";
    return false;
  }
  std::vector<std::unique_ptr<FindResult>> TakeResults() {
    std::lock_guard lock(mutex_);
    return std::move(results_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<FindResult>> results_;
  int completions_ = 0;
};

class RowsDialog final : public DialogSink {
 public:
  // afterResult runs on the posting thread once a result has been taken.
  explicit RowsDialog(ReceivedRows& rows, std::function<void()> afterResult = {})
      : rows_(rows), afterResult_(std::move(afterResult)) {}
  bool Post(UINT message, WPARAM, LPARAM lParam) const override {
    if (message == WM_FIND_RESULT) {
      rows_.Take(std::unique_ptr<FindResult>(reinterpret_cast<FindResult*>(lParam)));
      if (afterResult_) afterResult_();
    }
    if (message == WM_FIND_COMPLETE) rows_.Complete();
    return true;
  }

 private:
  ReceivedRows& rows_;
  std::function<void()> afterResult_;
};

// One row as the list would show it, with the path its parsed name carries.
struct Row {
  std::string description;
  ItemKind kind;
  std::string label;
  std::string detail;
  std::string fullPath;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "('" << row.description << "', " << static_cast<int>(row.kind) << ", '" << row.label << "', '"
             << row.detail << "', '" << row.fullPath << "')";
}

class NotesWorker : public notes_test::NoteDevice {
 protected:
  void SetUp() override {
    NoteDevice::SetUp();
    SetSearchCancelled(false);
  }
  void TearDown() override {
    engine.Shutdown();
    NoteDevice::TearDown();
  }

  void Start(SearchScope scope) {
    EngineSetup setup;
    setup.dialog = std::make_unique<RowsDialog>(received);
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    ASSERT_TRUE(engine.Start(std::move(setup)));
    engine.SetScope(scope);
  }

  // Finds text and gives the rows of that find.
  std::vector<Row> FindRows(LPCWSTR text) {
    engine.Find(text);
    if (!received.WaitForCompletions(++finds)) return {};
    std::vector<Row> rows;
    for (const auto& result : received.TakeResults()) {
      const NoteFileInfo* note = result->Note();
      EXPECT_NE(note, nullptr) << WideToUtf8(result->description);
      EXPECT_EQ(result->date, 0.0);
      rows.push_back({WideToUtf8(result->description), result->kind, WideToUtf8(result->label),
                      WideToUtf8(result->detail), note ? WideToUtf8(WideView(note->fullPath)) : ""});
    }
    return rows;
  }

  ReceivedRows received;
  int finds = 0;
  SearchCoordinator engine;
};

TEST_F(NotesWorker, NoteHitsBecomeRowsInWalkOrder) {
  SetNow(u"2024-01-15 09:00");
  WriteNote(u"\\My Documents\\Shopping.pwi", TypedNote(u"milk"));
  WriteNote(u"\\My Documents\\Recipes\\Soup.pwi", TypedNote(u"Shop for leeks"));
  WriteNote(u"\\My Documents\\202401151830]0000001A]Shop run.pwi", "");
  WriteNote(u"\\My Documents\\202401181200]Shop opening.pwi", TypedNote(u"doors at noon"));
  WriteNote(u"\\My Documents\\Other.pwi", TypedNote(u"nothing to see"));
  WriteNote(u"\\Storage Card\\My Documents\\Card.pwi", "a shop on the corner");

  Start(SearchScopeAll);  // no record databases: only the notes find anything
  engine.Prepare(u"sh");
  engine.Prepare(u"sho");
  const std::vector<Row> expected = {
      {"Shop run", ItemKind::AlarmNote, "Alarm Note", "18:30", "\\My Documents\\202401151830]0000001A]Shop run.pwi"},
      {"Shop opening", ItemKind::AlarmNoteNoId, "Dated Note", "2024-01-18",
       "\\My Documents\\202401181200]Shop opening.pwi"},
      {"Shopping", ItemKind::Note, "Note", "", "\\My Documents\\Shopping.pwi"},
      {"Soup", ItemKind::Note, "Note", "", "\\My Documents\\Recipes\\Soup.pwi"},
      {"Card", ItemKind::Note, "Note", "", "\\Storage Card\\My Documents\\Card.pwi"},
  };
  EXPECT_EQ(FindRows(u"Shop"), expected);

  // The find emptied the worker's levels, and with them every open note.
  HANDLE writer = CreateFileW(u"\\My Documents\\Shopping.pwi", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  // The next find starts afresh with the same list.
  EXPECT_EQ(FindRows(u"leeks"), (std::vector<Row>{{"Soup", ItemKind::Note, "Note", "", "\\My Documents\\Recipes\\Soup.pwi"}}));
}

TEST_F(NotesWorker, NotesAreCollectedOnceWhenTheWorkerStarts) {
  WriteNote(u"\\My Documents\\Old idea.pwi", TypedNote(u"garden"));
  Start(SearchScopeNotes);
  const Row old = {"Old idea", ItemKind::Note, "Note", "", "\\My Documents\\Old idea.pwi"};
  const Row fresh = {"New idea", ItemKind::Note, "Note", "", "\\My Documents\\New idea.pwi"};
  EXPECT_EQ(FindRows(u"idea"), std::vector<Row>{old});

  WriteNote(u"\\My Documents\\New idea.pwi", TypedNote(u"garden shed"));
  EXPECT_EQ(FindRows(u"idea"), std::vector<Row>{old});

  engine.Shutdown();
  Start(SearchScopeNotes);
  EXPECT_EQ(FindRows(u"idea"), (std::vector<Row>{fresh, old}));
}

TEST_F(NotesWorker, WithoutPersonalFolderTheWorkerFindsNothingAndStillAnswers) {
  WriteNote(u"\\Storage Card\\loose.pwi", TypedNote(u"loose"));  // not in a personal folder
  Start(SearchScopeNotes);
  EXPECT_TRUE(FindRows(u"loose").empty());
}

// The note poster on its own, behind an outlet with a display mutex of its own,
// as the worker loop runs it.
void PostThroughOutlet(const SearchLevel& level, const DialogSink& dialog) {
  UniqueHandle displayMutex(CreateMutexW(nullptr, FALSE, nullptr));
  ASSERT_TRUE(displayMutex.Valid());
  WorkerContext context;
  ResultOutlet outlet(dialog, displayMutex.Get());
  PostNoteHits(level, context, outlet, nullptr, 0);
  outlet.Finish();
}

// The poster on its own: a stop that arrives while one row is being posted keeps
// the next hits from becoming rows; a hit without a path yields no row.
TEST_F(NotesWorker, ThePosterStopsBeforeTheNextHitOnceStopped) {
  const WideString first = u"\\My Documents\\First.pwi";
  const WideString second = u"\\My Documents\\Second.pwi";
  SearchLevel level{u"d", true, {}, {}};
  for (const WideString* path : {static_cast<const WideString*>(nullptr), &first, &second}) {
    RecordHit hit;
    hit.notePath = path;
    level.hits.push_back(hit);
  }

  for (const bool stopAfterFirstRow : {false, true}) {
    SCOPED_TRACE(stopAfterFirstRow ? "stopped after the first row" : "not stopped");
    ReceivedRows rows;
    RowsDialog dialog(rows, [&] {
      if (stopAfterFirstRow) SetSearchCancelled(true);
    });
    PostThroughOutlet(level, dialog);
    SetSearchCancelled(false);

    std::vector<std::string> titles;
    for (const auto& result : rows.TakeResults()) titles.push_back(WideToUtf8(result->description));
    const std::vector<std::string> expected =
        stopAfterFirstRow ? std::vector<std::string>{"First"} : std::vector<std::string>{"First", "Second"};
    EXPECT_EQ(titles, expected);
  }
}

// The poster loads the three labels once: every row of a kind shares its
// label, and each reads as the one-row form gives it.
TEST_F(NotesWorker, ThePostersRowsOfAKindShareTheirLabel) {
  const std::vector<WideString> paths = {
      u"\\My Documents\\Shopping.pwi",
      u"\\My Documents\\202401151830]0000001A]Shop run.pwi",
      u"\\My Documents\\Recipes\\Soup.pwi",
      u"\\My Documents\\202401181200]Shop opening.pwi",
      u"\\My Documents\\202402011000]0000002B]Call.pwi",
      u"\\My Documents\\202403011200]Dated.pwi",
  };
  SearchLevel level{u"s", true, {}, {}};
  for (const WideString& path : paths) {
    RecordHit hit;
    hit.notePath = &path;
    level.hits.push_back(hit);
  }
  ReceivedRows rows;
  RowsDialog dialog(rows);
  PostThroughOutlet(level, dialog);

  const auto results = rows.TakeResults();
  ASSERT_EQ(results.size(), paths.size());
  std::map<ItemKind, const FindResult*> firstOfKind;
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(WideToUtf8(paths[i]));
    const FindResult& result = *results[i];
    FindResult alone;
    ASSERT_TRUE(MakeNoteResult(paths[i].c_str(), &alone));
    EXPECT_EQ(result.kind, alone.kind);
    EXPECT_EQ(result.label, alone.label);
    EXPECT_FALSE(result.label.empty());
    const FindResult*& first = firstOfKind[result.kind];
    if (!first) first = &result;
    EXPECT_TRUE(result.label.SharesWith(first->label));
  }
  EXPECT_EQ(firstOfKind.size(), 3u);  // plain, alarm, and alarm without an id
}

}  // namespace
