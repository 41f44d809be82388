// The real coordinator and its four workers under random use, as the find dialog
// can drive them: while idle, options and scope change and texts are typed
// (prepares, sometimes with the scope changed between keystrokes); then a find,
// sometimes stopped at once, a moment later or after its first hit, sometimes
// stopped twice; and now and then the engine is shut down, even in the middle of
// a find, and started again. After every find or stop:
//   - the completions: exactly one for a find that was not stopped; one or two for
//     a stopped one (the find's and the stop's own when the stop came after the
//     find had already ended); a beep for every stop after the first;
//   - the results: each one a distinct object, freed once (they are owned as the
//     dialog owns them); an unstopped find lists exactly the rows a fresh engine
//     lists for the same text, scope and options, a stopped one a part of them;
//   - shutdown: nothing is posted once Shutdown has returned.
// The run is deterministic in its sequence (not its thread timing); the seed is
// printed with every failure. QUORIX_STRESS_CYCLES sets the number of finds
// (default 150), QUORIX_STRESS_SEED the seed (default: a fresh one), and
// QUORIX_STRESS_TRACE prints each find as it is made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "stress_device.h"
#include "temp_device.h"
#include "test_store.h"

namespace stress_test {
namespace {

// A guard against a hung engine only; a working one answers in milliseconds.
constexpr auto kGuard = std::chrono::seconds(60);

// One row as the list shows it, with what it opens.
struct Row {
  int kind;
  CEOID record;
  std::string notePath;
  std::string description;
  std::string label;
  std::string detail;
  double date;
  auto operator<=>(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "(" << row.kind << ", " << row.record << ", '" << row.notePath << "', '" << row.description << "', '"
             << row.label << "', '" << row.detail << "', " << row.date << ")";
}

Row RowOf(const FindResult& result) {
  const NoteFileInfo* note = result.Note();
  return {static_cast<int>(result.kind), result.RecordId(), note ? WideToUtf8(WideView(note->fullPath)) : "",
          WideToUtf8(result.description), WideToUtf8(result.label), WideToUtf8(result.detail), result.date};
}

// What the dialog window receives, taken over as the dialog takes it.
class Receiver {
 public:
  void Result(FindResult* result) {
    std::lock_guard lock(mutex_);
    if (closed_) ++postsAfterShutdown_;
    if (!result) {
      ++nullResults_;
      return;
    }
    // The same object posted twice would be owned (and freed) twice.
    if (!live_.insert(result).second) ++duplicatePosts_;
    results_.emplace_back(result);
    changed_.notify_all();
  }
  void Complete() {
    std::lock_guard lock(mutex_);
    if (closed_) ++postsAfterShutdown_;
    ++completions_;
    changed_.notify_all();
  }
  void StartFailed() {
    std::lock_guard lock(mutex_);
    ++startFailures_;
    changed_.notify_all();
  }
  void Beep() {
    std::lock_guard lock(mutex_);
    ++beeps_;
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  bool WaitCompletions(int count) { return Wait([&] { return completions_ >= count; }); }
  bool WaitBeeps(int count) { return Wait([&] { return beeps_ >= count; }); }
  bool WaitAnyResultOrCompletion(int completions) {
    return Wait([&] { return !results_.empty() || completions_ >= completions; });
  }

  // The rows since the last call; the results are freed here, as the dialog frees
  // them when it clears the list.
  std::vector<Row> TakeRows() {
    std::lock_guard lock(mutex_);
    std::vector<Row> rows;
    for (const auto& result : results_) {
      rows.push_back(RowOf(*result));
      live_.erase(result.get());
    }
    results_.clear();
    return rows;
  }

  int completions() const { return Get(completions_); }
  int beeps() const { return Get(beeps_); }
  int startFailures() const { return Get(startFailures_); }
  int postsAfterShutdown() const { return Get(postsAfterShutdown_); }
  int duplicatePosts() const { return Get(duplicatePosts_); }
  int nullResults() const { return Get(nullResults_); }

 private:
  template <class Predicate>
  bool Wait(Predicate holds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return holds() || startFailures_ > 0; }) && startFailures_ == 0;
  }
  int Get(const int& value) const {
    std::lock_guard lock(mutex_);
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<FindResult>> results_;
  std::set<const FindResult*> live_;
  int completions_ = 0;
  int beeps_ = 0;
  int startFailures_ = 0;
  int postsAfterShutdown_ = 0;
  int duplicatePosts_ = 0;
  int nullResults_ = 0;
  bool closed_ = false;
};

class ReceiverSink final : public DialogSink {
 public:
  explicit ReceiverSink(Receiver& receiver) : receiver_(receiver) {}
  bool Post(UINT message, WPARAM, LPARAM lParam) const override {
    if (message == WM_FIND_RESULT) receiver_.Result(reinterpret_cast<FindResult*>(lParam));
    if (message == WM_FIND_COMPLETE) receiver_.Complete();
    if (message == WM_FIND_START_FAILED) receiver_.StartFailed();
    return true;
  }

 private:
  Receiver& receiver_;
};

// One engine with the receiver it posts to. The receivers of ended sessions stay
// alive to the end of the test, so a post after shutdown is counted, not lost.
struct Session {
  std::unique_ptr<Receiver> receiver = std::make_unique<Receiver>();
  std::unique_ptr<SearchCoordinator> engine = std::make_unique<SearchCoordinator>();

  bool Start() {
    // The stop flag belongs to the process and an engine starts with it clear, as
    // in a program just started: the note file walk gives up while it is set.
    SetSearchCancelled(false);
    EngineSetup setup;
    setup.dialog = std::make_unique<ReceiverSink>(*receiver);
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    Receiver* beeps = receiver.get();
    setup.beep = [beeps](UINT) { beeps->Beep(); };
    return engine->Start(std::move(setup));
  }
  void End() {
    engine->Shutdown();
    receiver->Close();
  }
};

// The rows a fresh engine lists for one find with no typing before it.
std::vector<Row> FullFind(SearchScope scope, const WideString& text) {
  Session fresh;
  if (!fresh.Start()) {
    ADD_FAILURE() << "a fresh engine did not start";
    return {};
  }
  fresh.engine->SetScope(scope);
  fresh.engine->Find(text.c_str());
  EXPECT_TRUE(fresh.receiver->WaitCompletions(1)) << "a fresh find never completed";
  fresh.End();
  std::vector<Row> rows = fresh.receiver->TakeRows();
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string Describe(const std::vector<Row>& rows) {
  std::ostringstream out;
  for (const Row& row : rows) out << "\n  " << row;
  return out.str();
}

int EnvironmentNumber(const char* name, int fallback) {
  const char* value = ::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

class EngineStress : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDevice(device_);
    SetSearchCancelled(false);
  }

  // A search text: a prefix of a word, of at least two units, in a random case.
  WideString PickText() {
    const std::vector<std::string>& words = Vocabulary();
    WideString word = Utf8ToWide(words[Next(words.size())]);
    const std::size_t length = 2 + Next(word.size() - 1);
    word.resize(std::min(length, word.size()));
    switch (Next(3)) {
      case 0:
        break;
      case 1:
        CaseFold(word);
        break;
      default:
        for (char16_t& unit : word) {
          if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return word;
  }
  std::size_t Next(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
  bool Chance(int inN) { return Next(static_cast<std::size_t>(inN)) == 0; }
  SearchScope PickScope() { return static_cast<SearchScope>(1 + Next(15)); }

  const std::vector<Row>& Expected(SearchScope scope, const WideString& text) {
    const auto key = std::make_tuple(scope, text, GlobalFindOptions().searchType.Load(), GlobalFindOptions().searchCase.Load());
    auto found = expected_.find(key);
    if (found == expected_.end()) found = expected_.emplace(key, FullFind(scope, text)).first;
    return found->second;
  }

  quorix::testing::TempDevice device_;
  records_test::ScopedSearchOptions options_{SearchTypeFieldsOnly, 0};
  std::mt19937 random_;
  std::map<std::tuple<SearchScope, WideString, DWORD, DWORD>, std::vector<Row>> expected_;
};

TEST_F(EngineStress, RandomScopesPreparesFindsAndStopsKeepTheProtocol) {
  const unsigned seed = static_cast<unsigned>(EnvironmentNumber("QUORIX_STRESS_SEED", static_cast<int>(std::random_device{}() & 0x7FFFFFFF)));
  const int cycles = EnvironmentNumber("QUORIX_STRESS_CYCLES", 150);
  random_.seed(seed);
  const bool trace = ::getenv("QUORIX_STRESS_TRACE") != nullptr;
  SCOPED_TRACE("QUORIX_STRESS_SEED=" + std::to_string(seed) + " QUORIX_STRESS_CYCLES=" + std::to_string(cycles));

  std::vector<Session> ended;
  auto session = std::make_unique<Session>();
  ASSERT_TRUE(session->Start());
  SearchScope scope = SearchScopeAll;
  // A worker outside the scope may still be busy with a text typed before a scope
  // change until a find over every kind has run: a stop in that time would let
  // its late reply complete the stop a second time, so no stop is made then.
  bool workersMayLag = false;
  int stopped = 0, unstopped = 0, shutdownsMidFind = 0;

  for (int cycle = 0; cycle < cycles && !HasFatalFailure(); ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    Receiver& receiver = *session->receiver;
    SearchCoordinator& engine = *session->engine;

    // Idle: options and scope may change, then the text is typed.
    if (Chance(4)) {
      GlobalFindOptions().searchType = static_cast<DWORD>(Next(3));
      GlobalFindOptions().searchCase = static_cast<DWORD>(Next(2));
    }
    if (Chance(2)) {
      scope = PickScope();
      engine.SetScope(scope);
    }
    const WideString text = PickText();
    bool scopeChangedWhileTyping = false;
    for (std::size_t typed = 1; typed < text.size(); ++typed) {
      if (Chance(6)) {
        scope = PickScope();
        engine.SetScope(scope);
        scopeChangedWhileTyping = true;
      }
      engine.Prepare(text.substr(0, typed).c_str());
      if (Chance(5)) engine.Prepare(PickText().c_str());  // typed over, then back
    }
    if (Chance(3)) engine.Prepare(text.c_str());

    if (trace) {
      std::fprintf(stderr, "cycle %d: scope %u type %u case %u text '%s'%s\n", cycle, scope, GlobalFindOptions().searchType.Load(),
                   GlobalFindOptions().searchCase.Load(), WideToUtf8(text).c_str(), scopeChangedWhileTyping ? " (scope changed while typing)" : "");
    }
    const int completionsBefore = receiver.completions();
    const int beepsBefore = receiver.beeps();
    engine.Find(text.c_str());

    if (Chance(25)) {
      // The window closes in the middle of the find.
      if (Chance(2)) engine.Stop();
      session->End();
      ++shutdownsMidFind;
      session->receiver->TakeRows();
      ended.push_back(std::move(*session));
      session = std::make_unique<Session>();
      ASSERT_TRUE(session->Start());
      if (trace) std::fprintf(stderr, "new engine after cycle %d\n", cycle);
      scope = SearchScopeAll;
      workersMayLag = false;
      continue;
    }

    int stops = 0;
    if (!workersMayLag && Chance(3)) {
      switch (Next(3)) {
        case 0:
          break;
        case 1:
          std::this_thread::sleep_for(std::chrono::microseconds(Next(3000)));
          break;
        default:
          ASSERT_TRUE(receiver.WaitAnyResultOrCompletion(completionsBefore + 1));
      }
      engine.Stop();
      ++stops;
      if (Chance(4)) {
        engine.Stop();
        ++stops;
      }
    }

    ASSERT_TRUE(receiver.WaitCompletions(completionsBefore + 1)) << "no completion for the find";
    if (stops > 0) {
      // A further stop is only a beep, handled after the first stop: once it has
      // sounded, every completion of this find and its stop has been posted.
      engine.Stop();
      ++stops;
      ASSERT_TRUE(receiver.WaitBeeps(beepsBefore + stops - 1)) << "a repeated stop did not beep";
    }
    const int completions = receiver.completions() - completionsBefore;
    std::vector<Row> rows = receiver.TakeRows();
    std::sort(rows.begin(), rows.end());
    const std::vector<Row>& expected = Expected(scope, text);
    const std::string what = "find '" + WideToUtf8(text) + "' scope " + std::to_string(scope) + " type " +
                             std::to_string(GlobalFindOptions().searchType.Load()) + " case " +
                             std::to_string(GlobalFindOptions().searchCase.Load());

    if (stops == 0) {
      ++unstopped;
      EXPECT_EQ(completions, 1) << what;
      EXPECT_EQ(rows, expected) << what << "\narrived:" << Describe(rows) << "\nexpected:" << Describe(expected);
    } else {
      ++stopped;
      EXPECT_GE(completions, 1) << what;
      // The find's completion and the stop's, and one more for each worker
      // whose late answer to an earlier request arrives while the stop holds.
      EXPECT_LE(completions, stops + 1 + 4) << what;
      EXPECT_EQ(receiver.beeps() - beepsBefore, stops - 1) << what;
      // A stopped find lists some of the rows, each once.
      EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end()) == rows.end()) << what << Describe(rows);
      EXPECT_TRUE(std::includes(expected.begin(), expected.end(), rows.begin(), rows.end()))
          << what << "\narrived:" << Describe(rows) << "\nexpected:" << Describe(expected);
    }

    if (scopeChangedWhileTyping) {
      workersMayLag = true;
    } else if (stops == 0 && scope == SearchScopeAll) {
      workersMayLag = false;
    }

    if (Chance(30)) {
      session->End();
      ended.push_back(std::move(*session));
      session = std::make_unique<Session>();
      ASSERT_TRUE(session->Start());
      if (trace) std::fprintf(stderr, "new engine after cycle %d\n", cycle);
      scope = SearchScopeAll;
      workersMayLag = false;
    }
  }
  session->End();
  ended.push_back(std::move(*session));

  for (const Session& old : ended) {
    EXPECT_EQ(old.receiver->postsAfterShutdown(), 0);
    EXPECT_EQ(old.receiver->duplicatePosts(), 0);
    EXPECT_EQ(old.receiver->nullResults(), 0);
    EXPECT_EQ(old.receiver->startFailures(), 0);
    EXPECT_TRUE(old.receiver->TakeRows().empty()) << "results arrived after the last find was checked";
  }
  std::printf("engine stress: seed %u, %d finds (%d stopped, %d shut down mid-find), %zu engines, %zu fresh finds\n",
              seed, stopped + unstopped + shutdownsMidFind, stopped, shutdownsMidFind, ended.size(), expected_.size());
}

}  // namespace
}  // namespace stress_test
