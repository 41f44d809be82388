// quorix-device sources and sync over a real vdir (one .ics or .vcf file per
// item) and a folder of text notes in a temporary folder, run as people run
// them; what the device holds afterwards is read with quorix-search. Covers
// files added, changed, deleted, renamed and moved; notes added, edited and
// deleted; a sync killed part-way; two syncs at once; and the watch mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "device_tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::RunProgram;
using device_tool_test::Slurp;
using device_tool_test::ToolRun;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Builds a calendar with a single event. The times are fixed, so two files differ only in UID and
// summary: keeping the UID and changing the summary makes an edit of the same item, while a new
// UID makes another item. Lines end in CRLF, as the iCalendar format requires.
std::string Event(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//quorix tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240510T100000Z\r\nDTEND:20240510T110000Z\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The name is given twice, in the two orders vCard uses: FN as "Ada Lovelace" and N as
// "Lovelace;Ada;;;". The tests expect the search to describe the card as "Ada Lovelace".
std::string Card(const std::string& uid, const std::string& first, const std::string& last) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + first + " " + last + "\r\nN:" + last + ";" + first +
         ";;;\r\nEND:VCARD\r\n";
}

// Waits for a condition in short steps, up to a bound that only a fault reaches.
bool Eventually(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(15)) {
  // The steady clock keeps the bound right even if the system time is changed. The condition is
  // tested before the clock, so it runs at least once. A condition that starts a program, such as
  // a search, can overrun the bound, because the time is looked at only between two tries.
  const auto until = Clock::now() + bound;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A tool started without waiting for it; killed at the end if still running.
class Started {
 public:
  // The arguments are taken by value because argv needs writable pointers that stay valid until
  // the spawn. The first one must be the path of the program, as posix_spawn does not search PATH,
  // and the list must end in a null pointer.
  Started(std::vector<std::string> args, const fs::path& work) : work_(work) {
    fs::create_directories(work);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files rather than pipes, so the process cannot block on a full pipe and a
    // test can read what was printed while it is still running. Each process needs a work folder
    // of its own, since O_TRUNC empties the files of an earlier one.
    posix_spawn_file_actions_addopen(&actions, 1, (work / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (work / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // A test that stops early at a failed ASSERT still ends its process here. A Started object is
  // local to the test body, so this happens before the fixture removes the device folder the
  // process works in.
  ~Started() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // WNOHANG makes the call return at once; waitpid gives 0 only while the child has not ended.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string out() const { return Slurp(work_ / "out"); }
  std::string err() const { return Slurp(work_ / "err"); }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status, or -1 for a process ended by a signal.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The process has been collected, so its id may be given to another one. Clearing it keeps the
    // destructor from killing that one.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path work_;
  pid_t pid_ = -1;
};

// Gives each test its own device, with the source folders inside the device's temporary folder, so
// that removing the device removes them too. Tests change the folders, run the device tool and
// then look at the device through the search tool, as a user would. RecordedFiles is the
// exception: it reads the sync's own state database.
class SyncTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on a created
  // device and on both folders being there, though empty.
  void SetUp() override {
    ASSERT_EQ(Device({"create"}).status, 0);
    fs::create_directories(calendars_);
    fs::create_directories(notes_);
  }

  // The device option goes in front of the command, so callers pass only what follows it. The call
  // returns once the tool has ended.
  ToolRun Device(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "device-io");
  }
  // The same command line as Device builds, but with the program as its first element, because
  // Started runs argv[0] while RunProgram takes the program separately.
  std::vector<std::string> DeviceArgs(std::vector<std::string> args) const {
    args.insert(args.begin(), {QUORIX_DEVICE_TOOL, "--device", device_.path().string()});
    return args;
  }

  // The summary line of a sync that succeeded.
  std::string Sync() {
    const ToolRun run = Device({"sync"});
    // EXPECT rather than ASSERT, so the summary is still returned and compared when the status is
    // wrong.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return SummaryOf(run.out);
  }
  static std::string SummaryOf(const std::string& out) {
    // The last summary counts when the output holds several. Without one the whole output is
    // returned, so a failed comparison shows what was printed instead. If the line has no line
    // feed, find gives npos and the length runs past the end, which substr cuts to the rest of the
    // text.
    const std::size_t at = out.rfind("synced: ");
    return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
  }

  // quorix-search --json rows (every kind, fields and note contents).
  std::vector<Json> Hits(const std::string& text) {
    const ToolRun run = RunProgram(QUORIX_SEARCH_TOOL, {"--device", device_.path().string(), "--type", "both", "--json", text},
                                   device_.path() / "search-io");
    // Only status 2 is taken as a failure. A search that finds nothing has to pass here, since
    // several tests expect an empty list.
    EXPECT_NE(run.status, 2) << run.err;
    std::vector<Json> rows;
    std::size_t at = 0;
    // The output is one JSON object per line. Text after the last line feed is not parsed, and a
    // malformed line throws and so fails the test.
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
      rows.push_back(Json::parse(run.out.substr(at, end - at)));
    }
    return rows;
  }
  // Keeps the order in which the search prints its rows. Tests that compare the whole list
  // therefore check the number of hits as well as their descriptions.
  std::vector<std::string> Descriptions(const std::string& text) {
    std::vector<std::string> found;
    for (const Json& row : Hits(text)) found.push_back(row["description"].get<std::string>());
    return found;
  }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before a sync can be started. Binary mode writes the bytes as given, which the CRLF and
    // encoding tests need. An existing file is replaced.
    std::ofstream(file, std::ios::binary) << text;
  }

  // A vdir of `count` one-event files, all with "Standup" in their summary.
  void WriteStandups(int count) {
    for (int i = 0; i < count; ++i) {
      Write(calendars_ / ("e" + std::to_string(i) + ".ics"), Event("standup-" + std::to_string(i), "Standup " + std::to_string(i)));
    }
  }

  // Rows the sync state holds for files; 0 before the state file is made.
  int RecordedFiles() {
    sqlite3* db = nullptr;
    int count = 0;
    // Opening read-only does not create the database, so asking before the first sync leaves
    // nothing behind for the sync to trip over.
    if (sqlite3_open_v2((device_.path() / "sync.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      // A running sync may hold the database for a moment, so the query waits up to a second
      // instead of failing at once.
      sqlite3_busy_timeout(db, 1000);
      sqlite3_stmt* statement = nullptr;
      // The file can exist before its table does. The prepare then fails, the statement stays
      // null, which sqlite3_finalize accepts, and the count stays 0.
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM files", -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
      }
      sqlite3_finalize(statement);
    }
    // Called after a failed open too, because SQLite normally hands out a handle even then and it
    // has to be released.
    sqlite3_close(db);
    return count;
  }

  // Both counts are needed. With six files, one stored twice and another lost would still give six
  // rows, but only five different uids.
  void ExpectEveryStandupOnce(int count) {
    std::set<std::string> uids;
    const std::vector<Json> rows = Hits("Standup");
    for (const Json& row : rows) uids.insert(row["uid"].get<std::string>());
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(uids.size(), static_cast<std::size_t>(count));
  }

  quorix::testing::TempDevice device_;
  // The folders are derived from device_, and members are initialised in the order of their
  // declaration, so device_ has to stay above them.
  const fs::path home_ = device_.path() / "home";
  const fs::path calendars_ = home_ / "calendars";
  const fs::path notes_ = home_ / "Notes";
};

TEST_F(SyncTest, SourcesAreRememberedByNameAndNamesAreChecked) {
  const ToolRun added = Device({"sources", "add", calendars_.string(), notes_.string()});
  ASSERT_EQ(added.status, 0) << added.err;
  // The calendars were added first, yet Notes is expected first: the list does not follow the
  // order of adding.
  EXPECT_EQ(Device({"sources", "list"}).out, "Notes\t" + notes_.string() + "\ncalendars\t" + calendars_.string() + "\n");

  struct Refused {
    std::vector<std::string> args;
    std::string message;
  };
  // The name "notes" is refused beside "Notes", so names are compared without regard to case. A
  // source's name becomes a folder below My Documents, where "a\b" or ".." would act as a path
  // instead of a single name.
  const std::vector<Refused> refused = {
      {{"sources", "add", notes_.string()}, "a source named 'Notes' exists already"},
      {{"sources", "add", calendars_.string(), "--as", "notes"}, "a source named 'notes' exists already"},
      {{"sources", "add", (home_ / "missing").string()}, "no such file or folder"},
      {{"sources", "add", calendars_.string(), "--as", "a\\b"}, "cannot name a source"},
      {{"sources", "add", calendars_.string(), "--as", ".."}, "cannot name a source"},
      {{"sources", "remove", "Unknown"}, "no source named 'Unknown'"},
      {{"sync", "Unknown"}, "no source named 'Unknown'"},
  };
  for (const Refused& row : refused) {
    const ToolRun run = Device(row.args);
    EXPECT_EQ(run.status, 1) << row.message;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
  // One folder may serve two sources: calendars_ is already known as "calendars" and is accepted
  // again under another name.
  EXPECT_EQ(Device({"sources", "add", calendars_.string(), "--as", "Work"}).status, 0);
  EXPECT_NE(Device({"sources", "list"}).out.find("Work\t" + calendars_.string() + "\n"), std::string::npos);
}

TEST_F(SyncTest, ADeviceWithoutSourcesSaysHowToAddOne) {
  const ToolRun run = Device({"sync"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sources add PATH"), std::string::npos) << run.err;
}

// One step of a person's week: what changes in the folders, the summary the
// next sync prints, and what the search finds then.
struct Step {
  const char* what;
  std::function<void(const fs::path& calendars, const fs::path& notes)> change;
  std::string summary;
  // The list must match in full; an empty one means the text must no longer be found.
  std::vector<std::pair<std::string, std::vector<std::string>>> finds;  // text, descriptions found
};

// The steps build on each other: each starts from the folders and the device as the one before
// left them, and the counts in its summary depend on that, so steps cannot be reordered or dropped
// singly.
TEST_F(SyncTest, EachChangeInTheFoldersFollowsAtTheNextSync) {
  ASSERT_EQ(Device({"sources", "add", calendars_.string(), notes_.string()}).status, 0);
  auto write = [this](const fs::path& file, const std::string& text) { Write(file, text); };
  const std::vector<Step> steps = {
      {"first sync",
       [&](const fs::path& c, const fs::path& n) {
         // Five files of one item each make 5 new files and 5 items. The photo is counted as
         // skipped, not as new, and because it stays in the folder each later summary repeats that
         // 1.
         write(c / "dentist.ics", Event("dentist", "Dentist appointment"));
         write(c / "team.ics", Event("team", "Team lunch"));
         write(c / "cards" / "ada.vcf", Card("ada", "Ada", "Lovelace"));
         write(n / "shopping.txt", "milk\nzucchini\n");
         write(n / "trips" / "rome.md", "# Rome\nvisit the colosseum\n");
         write(n / "photo.jpg", "not a note");
       },
       "files 5 new, 0 changed, 0 removed, 0 unchanged, 1 skipped (not calendars, contacts or text); items 5 added, 0 updated, 0 removed",
       {{"Dentist", {"Dentist appointment"}}, {"Lovelace", {"Ada Lovelace"}}, {"zucchini", {"shopping"}}, {"colosseum", {"rome"}}}},
      {"nothing changed", [](const fs::path&, const fs::path&) {},
       "files 0 new, 0 changed, 0 removed, 5 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 0 updated, 0 removed",
       {{"Dentist", {"Dentist appointment"}}}},
      {"an event edited",
       [&](const fs::path& c, const fs::path&) { write(c / "dentist.ics", Event("dentist", "Dentist moved to Friday")); },
       "files 0 new, 1 changed, 0 removed, 4 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 1 updated, 0 removed",
       {{"Dentist", {"Dentist moved to Friday"}}}},
      {"a file touched, its content the same",
       [](const fs::path& c, const fs::path&) {
         // Only the modification time moves, by an hour. The file must still count as unchanged,
         // so a newer time alone is not enough to make it a change.
         fs::last_write_time(c / "team.ics", fs::last_write_time(c / "team.ics") + std::chrono::hours(1));
       },
       "files 0 new, 0 changed, 0 removed, 5 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 0 updated, 0 removed",
       {{"Team lunch", {"Team lunch"}}}},
      {"an event deleted", [](const fs::path& c, const fs::path&) { fs::remove(c / "team.ics"); },
       "files 0 new, 0 changed, 1 removed, 4 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 0 updated, 1 removed",
       {{"Team lunch", {}}, {"Dentist", {"Dentist moved to Friday"}}}},
      {"an event file renamed", [](const fs::path& c, const fs::path&) { fs::rename(c / "dentist.ics", c / "dentist-2024.ics"); },
       "files 1 new, 0 changed, 1 removed, 3 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 1 updated, 0 removed",
       {{"Dentist", {"Dentist moved to Friday"}}}},
      {"a card moved to another folder",
       [](const fs::path& c, const fs::path&) {
         // The target folder has to exist before the rename. The sync sees one path vanish and
         // another appear, hence 1 new and 1 removed file, but the UID is still "ada", so the item
         // is updated in place.
         fs::create_directories(c / "people");
         fs::rename(c / "cards" / "ada.vcf", c / "people" / "ada.vcf");
       },
       "files 1 new, 0 changed, 1 removed, 3 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 1 updated, 0 removed",
       {{"Lovelace", {"Ada Lovelace"}}}},
      {"a note added and one edited",
       [&](const fs::path&, const fs::path& n) {
         // Four files are left at this point: the dentist event, the card, the shopping list and
         // the Rome note. One is edited and a fifth is added, which gives 1 new, 1 changed and 3
         // unchanged.
         write(n / "ideas.md", "a garden shed\n");
         write(n / "shopping.txt", "milk\ncucumber\nbread\n");
       },
       "files 1 new, 1 changed, 0 removed, 3 unchanged, 1 skipped (not calendars, contacts or text); items 1 added, 1 updated, 0 removed",
       {{"shed", {"ideas"}}, {"cucumber", {"shopping"}}, {"zucchini", {}}}},
      {"a note deleted", [](const fs::path&, const fs::path& n) { fs::remove(n / "trips" / "rome.md"); },
       "files 0 new, 0 changed, 1 removed, 4 unchanged, 1 skipped (not calendars, contacts or text); items 0 added, 0 updated, 1 removed",
       {{"colosseum", {}}, {"shed", {"ideas"}}}},
  };
  std::map<std::string, Json> firstRows;  // by uid: an item updated keeps its object id
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(calendars_, notes_);
    // The sync must come between the change and the searches, since they show only what the device
    // holds.
    EXPECT_EQ(Sync(), "synced: " + step.summary);
    for (const auto& [text, descriptions] : step.finds) EXPECT_EQ(Descriptions(text), descriptions) << text;
    for (const char* text : {"Dentist", "Lovelace"}) {
      for (const Json& row : Hits(text)) {
        // emplace leaves an existing entry alone, so each row is compared with the first one ever
        // seen for its uid and not with the one from the previous step. A row seen for the first
        // time is compared with itself.
        const auto [first, inserted] = firstRows.emplace(row["uid"].get<std::string>(), row);
        EXPECT_EQ(row["oid"], first->second["oid"]) << "updated, not removed and added again: " << row.dump();
      }
    }
  }
  // The rows say where each item comes from now.
  const std::vector<Json> card = Hits("Lovelace");
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0]["uid"], "ada");
  // The item kept its identity through the move, but its source has to name the new path.
  EXPECT_EQ(card[0]["source"], (calendars_ / "people" / "ada.vcf").string());
  // A note's device file lies under the source's name, sub-folders kept; the emptied folder went.
  EXPECT_TRUE(fs::exists(device_.fs() / "My Documents" / "Notes" / "ideas.pwi"));
  EXPECT_FALSE(fs::exists(device_.fs() / "My Documents" / "Notes" / "trips"));
}

TEST_F(SyncTest, NotesInOtherEncodingsAreReadAndReported) {
  ASSERT_EQ(Device({"sources", "add", notes_.string(), "--as", "Texts"}).status, 0);
  // The literals are split because a hex escape takes in all the hex digits that follow: "\xDF"
  // directly before "e" would be read as one longer escape. Byte 0x80 is the euro sign in
  // Windows-1252.
  Write(notes_ / "latin.txt", "Gr\xFC\xDF" "e an M\xFCller \x80" "5\n");                 // Windows-1252
  // The length is passed because the text contains zero bytes, at which a plain C string would
  // end. Two bytes of mark and six characters of two bytes make 14.
  Write(notes_ / "wide.txt", std::string("\xFF\xFE" "K\0a\0f\0f\0e\0e\0", 14));         // UTF-16 with a mark
  Write(notes_ / "wide-be.txt", std::string("\xFE\xFF" "\0T\0e\0e", 8));                // big-endian
  // This file has zero bytes but no byte order mark that would explain them as UTF-16.
  Write(notes_ / "binary.txt", std::string("\x01\x02\0\0\x03", 5));
  // Run through Device, because Sync would fail the test on the status 1 expected here.
  const ToolRun run = Device({"sync"});
  EXPECT_EQ(run.status, 1) << "one file could not be synced";
  EXPECT_NE(run.out.find("latin.txt: not UTF-8; read as Windows-1252"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("binary.txt: not a text file"), std::string::npos) << run.out;
  // The search text is UTF-8, so a hit needs the umlaut and the euro sign to have been converted
  // properly, not just stored. These three searches also show that the unreadable file did not
  // stop the others from being synced.
  EXPECT_EQ(Descriptions("Müller €5"), std::vector<std::string>{"latin"});
  EXPECT_EQ(Descriptions("Kaffee"), std::vector<std::string>{"wide"});
  EXPECT_EQ(Descriptions("Tee"), std::vector<std::string>{"wide-be"});
}

// Both sources hold an item matching "Standup", so the search after the removal shows that just
// the items of the removed source went.
TEST_F(SyncTest, RemovingASourceTakesItsItemsAndNotesAway) {
  ASSERT_EQ(Device({"sources", "add", calendars_.string(), notes_.string()}).status, 0);
  Write(calendars_ / "a.ics", Event("a", "Standup alpha"));
  Write(notes_ / "n.txt", "Standup notes");
  Sync();
  ASSERT_EQ(Descriptions("Standup").size(), 2u);
  const ToolRun removed = Device({"sources", "remove", "calendars"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find("items 0 added, 0 updated, 1 removed"), std::string::npos) << removed.out;
  EXPECT_EQ(Descriptions("Standup"), std::vector<std::string>{"n"});
  EXPECT_EQ(Device({"sources", "list"}).out, "Notes\t" + notes_.string() + "\n");
}

TEST_F(SyncTest, ASyncKilledPartWayIsCompletedByTheNext) {
  // The number has to be large enough that the sync is still busy once 20 files are recorded; on a
  // machine that finishes sooner, the check of Wait fails.
  constexpr int Files = 400;
  WriteStandups(Files);
  ASSERT_EQ(Device({"sources", "add", calendars_.string()}).status, 0);
  {
    Started sync(DeviceArgs({"sync"}), device_.path() / "killed-io");
    // The second half of the condition ends the waiting early when the sync is no longer running,
    // instead of using up the whole bound.
    ASSERT_TRUE(Eventually([&] { return RecordedFiles() >= 20 || !sync.running(); }));
    sync.Signal(SIGKILL);
    EXPECT_EQ(sync.Wait(), -1) << "the sync ended before it could be killed part-way: " << sync.out();
  }
  // Counted only after Wait, when the killed process can no longer add rows.
  const int recorded = RecordedFiles();
  ASSERT_LT(recorded, Files);
  // What was recorded decides the expected split: with 120 of the 400 files recorded, this run has
  // to report 280 new and 120 unchanged.
  const ToolRun completed = Device({"sync"});
  ASSERT_EQ(completed.status, 0) << completed.err;
  // Files the killed sync stored but had not recorded yet come in as updates.
  EXPECT_NE(completed.out.find("files " + std::to_string(Files - recorded) + " new, 0 changed, 0 removed, " +
                               std::to_string(recorded) + " unchanged"),
            std::string::npos)
      << completed.out;
  ExpectEveryStandupOnce(Files);
  // The 400 is written out in this text and has to follow Files when that changes.
  EXPECT_NE(Sync().find("files 0 new, 0 changed, 0 removed, 400 unchanged"), std::string::npos);
}

// Reaches by hand a state that a kill at random would rarely hit: the device has the items, but
// the sync state knows nothing of their files.
TEST_F(SyncTest, AKillBetweenStoringAFileAndRecordingItRedoesTheFileAsAnUpdate) {
  WriteStandups(6);
  ASSERT_EQ(Device({"sources", "add", calendars_.string()}).status, 0);
  Sync();
  // The state of a sync killed after the store's commit and before its own.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((device_.path() / "sync.db").c_str(), &db), SQLITE_OK);
  // The rows must go from both tables, so that no trace of the two files is left in the state.
  // Each pattern matches the end of the path and so picks one file. The items on the device are
  // not touched.
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM files WHERE path LIKE '%e1.ics' OR path LIKE '%e2.ics';"
                             "DELETE FROM items WHERE path LIKE '%e1.ics' OR path LIKE '%e2.ics'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // The two files count as new because the state has forgotten them, but their items are found on
  // the device by UID and are updated, so no second copy appears.
  EXPECT_EQ(Sync(), "synced: files 2 new, 0 changed, 0 removed, 4 unchanged, 0 skipped (not calendars, contacts or text); "
                    "items 0 added, 2 updated, 0 removed");
  ExpectEveryStandupOnce(6);
}

TEST_F(SyncTest, ASecondSyncWaitsForTheFirst) {
  WriteStandups(3);
  ASSERT_EQ(Device({"sources", "add", calendars_.string()}).status, 0);
  ASSERT_EQ(Device({"sync"}).status, 0);  // makes the run folder and the state
  // Opened without O_CREAT, so the lock file must be there already. O_CLOEXEC matters: a flock
  // belongs to the open file, which a child would share, and the second sync would then itself
  // keep the lock held after the close below.
  const int held = ::open((device_.path() / "run" / "sync.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Written while the lock is held, so only the second sync can bring it in; it has to report this
  // 1 new file beside the 3 unchanged ones.
  Write(calendars_ / "late.ics", Event("late", "Standup late"));
  Started second(DeviceArgs({"sync"}), device_.path() / "second-io");
  // The message shows that the sync has reached the lock. Checking sooner that it is still running
  // would prove little, as it might only be starting up.
  EXPECT_TRUE(Eventually([&] { return second.err().find("another sync of this device is running; waiting") != std::string::npos; }))
      << second.err();
  EXPECT_TRUE(second.running()) << "it went on while the lock was held";
  ::close(held);
  // Closing the descriptor released the lock, so the sync can now finish by itself.
  EXPECT_EQ(second.Wait(), 0) << second.err();
  EXPECT_NE(second.out().find("files 1 new, 0 changed, 0 removed, 3 unchanged"), std::string::npos) << second.out();
}

// Which process gets the lock first is left open, and the checks hold for either order.
TEST_F(SyncTest, TwoSyncsAtOnceDoNotInterleave) {
  constexpr int Files = 150;
  WriteStandups(Files);
  ASSERT_EQ(Device({"sources", "add", calendars_.string()}).status, 0);
  Started first(DeviceArgs({"sync"}), device_.path() / "first-io");
  Started second(DeviceArgs({"sync"}), device_.path() / "second-io");
  ASSERT_EQ(first.Wait(), 0) << first.err();
  ASSERT_EQ(second.Wait(), 0) << second.err();
  // One of them brought every file in, the other found them all unchanged.
  const std::set<std::string> summaries = {SummaryOf(first.out()), SummaryOf(second.out())};
  // As a set, the summaries match whichever process came first. Two equal summaries would merge
  // into one element and fail, and so would files shared out between the two runs.
  EXPECT_EQ(summaries, (std::set<std::string>{
                           "synced: files 150 new, 0 changed, 0 removed, 0 unchanged, 0 skipped (not calendars, contacts or "
                           "text); items 150 added, 0 updated, 0 removed",
                           "synced: files 0 new, 0 changed, 0 removed, 150 unchanged, 0 skipped (not calendars, contacts or "
                           "text); items 0 added, 0 updated, 0 removed"}));
  ExpectEveryStandupOnce(Files);
}

TEST_F(SyncTest, TheWatchPicksUpChangesAndSurvivesTheFolderGoingAway) {
  Write(calendars_ / "first.ics", Event("first", "Kickoff meeting"));
  ASSERT_EQ(Device({"sources", "add", calendars_.string(), notes_.string()}).status, 0);
  Started watch(DeviceArgs({"sync", "--watch"}), device_.path() / "watch-io");
  // The first sync has to be over before anything changes; otherwise that sync could bring the
  // changes in and the watch would not be tested. The notes folder is still empty, hence 1 new
  // file.
  ASSERT_TRUE(Eventually([&] { return watch.out().find("synced: files 1 new") != std::string::npos; })) << watch.out() << watch.err();
  // Each try runs a complete search, and the count must match exactly, so passing 0 waits for an
  // item to disappear.
  auto found = [&](const std::string& text, std::size_t count) {
    return Eventually([&] { return Descriptions(text).size() == count; });
  };

  Write(calendars_ / "second.ics", Event("second", "Review meeting"));
  EXPECT_TRUE(found("Review", 1)) << watch.out();
  Write(notes_ / "todo.txt", "call the plumber");
  EXPECT_TRUE(found("plumber", 1)) << watch.out();
  fs::remove(calendars_ / "first.ics");
  EXPECT_TRUE(found("Kickoff", 0)) << watch.out();

  // The folder goes away (its items stay), then comes back with a new file.
  fs::remove_all(calendars_);
  // The removal has to be noticed before the folder is made again, or the watch might see only the
  // folder that came back.
  EXPECT_TRUE(Eventually([&] { return watch.out().find("missing; its items are left as they are") != std::string::npos; }))
      << watch.out();
  // A missing folder is not treated like a folder whose files were all deleted, so the item stays.
  EXPECT_EQ(Descriptions("Review").size(), 1u);
  // Write makes the folder again, with only this file in it. Now that the folder can be read, the
  // absence of second.ics counts as a deletion.
  Write(calendars_ / "third.ics", Event("third", "Planning meeting"));
  EXPECT_TRUE(found("Planning", 1)) << watch.out();
  EXPECT_TRUE(found("Review", 0)) << "the file is gone from the folder that came back: " << watch.out();

  watch.Signal(SIGTERM);
  // Wait gives -1 for a process ended by a signal, so status 0 shows that the watch handled
  // SIGTERM and left in order.
  EXPECT_EQ(watch.Wait(), 0) << watch.err();
  EXPECT_NE(watch.out().find("watch ended"), std::string::npos) << watch.out();
}

}  // namespace
