// Benchmark of the find tool's search over a full device: 65,535 contacts,
// 65,535 tasks and 65,535 appointments (the most a database holds; one
// appointment in sixteen repeats, with changed occurrences) and 5,000 note
// files, written once into a temporary device folder.
//
//   Startup/<n>        the real engine starts and every worker is ready (the
//                      notes worker has collected its files), with and without
//                      the notes.
//   FullFind/<n>       the real engine (SearchCoordinator with the standard
//                      workers, the kinds the label names selected) runs one
//                      find from an empty cache: a full scan and one result
//                      built and posted per hit; the label gives the text.
//   Keystroke/<n>      one worker's level cache holds the level of text a, as
//                      a prepare's scan left it (with the digests of the hits'
//                      records for the record kinds); the user types one more
//                      character, giving b: every hit of a is tested again
//                      (nothing kept from an earlier iteration); then the
//                      cache is emptied as after a find.
//   Scan/<n>           the same worker scans its whole store for b from an
//                      empty cache, building no results: what the keystroke
//                      would cost without the level cache.
//   KeystrokeFind/<n>  a full find of b in that kind alone, as FullFind runs
//                      one: what the keystroke is measured against.
//
// Each row prints its wall-clock time (the work runs on the worker threads),
// the CPU time (for Startup and FullFind, of the whole process), the hits, and
// the process's peak resident memory so far (getrusage ru_maxrss, "peak_MiB");
// the peak is printed once more at the end. The workers run at below-normal
// priority, so on a busy machine the wall-clock times grow far beyond the CPU
// times.
//
// How to run (a release build; the benchmark is not part of ctest):
//   ./quorix bench       builds it, runs it and compares it with ripgrep over
//                        the same items exported as files (compare_with_ripgrep)
// or by hand:
//   cmake --build build --target find_bench && build/bin/find_bench
// Google Benchmark's flags apply, e.g. --benchmark_filter=Keystroke. Set
// QUORIX_BENCH_RECORDS to another record count (1 to 65535) and
// QUORIX_BENCH_NOTES to another note count to see how the times grow;
// QUORIX_BENCH_EXPORT to a folder to have the items written there as .vcf,
// .ics and text files as well; QUORIX_BENCH_DEVICE to a new folder to have
// the device made there and kept.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "find/engine/engine_messages.h"
#include "find/engine/level_cache.h"
#include "find/engine/note_files.h"
#include "find/engine/notes_match.h"
#include "find/engine/record_worker.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/engine/worker_table.h"
#include "find/engine/worker_loop.h"
#include "find/records/find_result.h"
#include "find/records/record_store.h"
#include "platform/device_folder.h"
#include "platform/device_stores.h"
#include "pim_generator.h"

namespace {

// The process's peak resident set so far, in MiB.
double PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// A device folder of its own for the run, removed at the end. The layer reads
// QUORIX_DEVICE at its first use, so this must come before any other call.
// With QUORIX_BENCH_DEVICE naming a new folder, the device is made there and
// kept, so that the programs can be run on it afterwards.
class BenchDevice {
 public:
  BenchDevice() {
    if (const char* kept = std::getenv("QUORIX_BENCH_DEVICE")) {
      std::error_code error;
      if (!std::filesystem::create_directory(kept, error)) return;  // never into an existing folder
      path_ = kept;
      keep_ = true;
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "quorix-bench-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) return;
      path_ = pattern;
    }
    ::setenv("QUORIX_DEVICE", path_.c_str(), 1);
    quorix::CreateDeviceStores();
  }
  ~BenchDevice() {
    std::error_code ignored;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// The dialog as the benchmark sees it: results are counted and freed as they
// arrive, and a waiter learns when a find is complete.
class CountingDialog final : public DialogSink {
 public:
  struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    long results = 0;
    long completions = 0;
  };
  explicit CountingDialog(Tally& tally) : tally_(tally) {}

  bool Post(UINT message, WPARAM, LPARAM lParam) const override {
    if (message == WM_FIND_RESULT) std::unique_ptr<FindResult> taken(reinterpret_cast<FindResult*>(lParam));
    std::lock_guard lock(tally_.mutex);
    if (message == WM_FIND_RESULT) ++tally_.results;
    if (message == WM_FIND_COMPLETE) {
      ++tally_.completions;
      tally_.changed.notify_all();  // only completions are waited for
    }
    return true;
  }

 private:
  Tally& tally_;
};

// Starts the real engine with a dialog that counts; the workers are those of
// the program. Stop() then waits until every worker is ready: the coordinator
// handles the stop only after it has started them all.
class BenchEngine {
 public:
  BenchEngine() {
    EngineSetup setup;
    setup.dialog = std::make_unique<CountingDialog>(tally_);
    setup.loadString = [](UINT) { return WideString(u"label"); };
    started_ = engine_.Start(std::move(setup));
  }
  ~BenchEngine() { engine_.Shutdown(); }

  bool started() const { return started_; }
  SearchCoordinator& engine() { return engine_; }

  // Runs request and waits for the next WM_FIND_COMPLETE; returns the results
  // that arrived meanwhile.
  template <class Request>
  long RunAndWait(Request&& request) {
    std::unique_lock lock(tally_.mutex);
    const long completions = tally_.completions;
    const long results = tally_.results;
    lock.unlock();
    request();
    lock.lock();
    tally_.changed.wait(lock, [&] { return tally_.completions > completions; });
    return tally_.results - results;
  }

 private:
  CountingDialog::Tally tally_;
  SearchCoordinator engine_;
  bool started_ = false;
};

struct FindCase {
  SearchScope scope;
  const char16_t* text;
  const char* label;
};
// "margit" hits one item in eight of each kind (and the changed occurrences
// that name her); "or" hits every contact, task, appointment and note.
constexpr std::array<FindCase, 6> kFindCases = {{
    {SearchScopeContacts | SearchScopeTasks, u"margit", "contacts+tasks margit"},
    {SearchScopeContacts | SearchScopeTasks, u"or", "contacts+tasks or"},
    {SearchScopeAppointments, u"margit", "appointments margit"},
    {SearchScopeAppointments, u"or", "appointments or"},
    {SearchScopeNotes, u"margit", "notes margit"},
    {SearchScopeNotes, u"or", "notes or"},
}};

// One write to the store, in a database of the benchmark's own. Readers keep
// the records a pass of seeks by id read for the next pass, as long as the
// store is unchanged; each iteration would find those of the iteration before,
// which no real keystroke or find does. After a write every reader reads anew.
void ForgetWhatReadersKept() {
  constexpr LPCWSTR kScratch = u"Benchmark Scratch";
  CEOID database = 0;
  HANDLE scratch = CeOpenDatabase(&database, kScratch, 0, 0, nullptr);
  if (scratch == INVALID_HANDLE_VALUE && CeCreateDatabase(kScratch, 0, 0, nullptr) != 0) {
    database = 0;
    scratch = CeOpenDatabase(&database, kScratch, 0, 0, nullptr);
  }
  if (scratch == INVALID_HANDLE_VALUE) return;
  CEPROPVAL value{};
  value.propid = MakePropertyId(1, CEVT_I4);
  value.val.lVal = 1;
  CeWriteRecordProps(scratch, 0, 1, &value);
  CloseHandle(scratch);
}

// One find of text from an empty cache through the real engine, with the
// kinds of scope selected: a full scan, and one result built and posted per hit.
void TimeFind(benchmark::State& state, SearchScope scope, const char16_t* text) {
  SetSearchCancelled(false);
  BenchEngine bench;
  if (!bench.started()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  bench.engine().SetScope(scope);
  bench.RunAndWait([&] { bench.engine().Stop(); });  // every worker ready
  SetSearchCancelled(false);

  long hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetWhatReadersKept();
    state.ResumeTiming();
    hits = bench.RunAndWait([&] { bench.engine().Find(text); });
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

void FullFind(benchmark::State& state) {
  const FindCase& find = kFindCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(find.label);
  TimeFind(state, find.scope, find.text);
}

// The notes folder of the bench device, moved aside for a start without notes.
std::filesystem::path NotesFolder() { return quorix::DeviceFolder() / "fs" / "My Documents"; }

void Startup(benchmark::State& state) {
  const bool notes = state.range(0) != 0;
  state.SetLabel(notes ? "with notes" : "without notes");
  const std::filesystem::path folder = NotesFolder(), aside = folder.string() + ".aside";
  std::error_code ignored;
  if (!notes) std::filesystem::rename(folder, aside, ignored);
  for (auto _ : state) {
    SetSearchCancelled(false);
    auto bench = std::make_unique<BenchEngine>();
    if (!bench->started()) {
      state.SkipWithError("the engine did not start");
      break;
    }
    bench->RunAndWait([&] { bench->engine().Stop(); });
    state.PauseTiming();  // the shut-down is not part of the start
    bench.reset();
    state.ResumeTiming();
  }
  if (!notes) std::filesystem::rename(aside, folder, ignored);
  SetSearchCancelled(false);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

// One worker's matcher over its own store, as the worker binds it.
class WorkerView {
 public:
  explicit WorkerView(int kind) {
    context_.slot = &slot_;
    if (kind == NotesWorker) {
      CollectAllNoteFiles(notes_);
      ops_ = std::make_unique<NotesMatcherOps>(notes_);
      return;
    }
    context_.usesCategories = true;
    database_ = OpenDatabaseByName(DatabaseName(static_cast<DatabaseKind>(kind)), 0, true, &databaseId_);
    slot_.categories.Open();
    if (database_.IsOpen()) ops_ = std::make_unique<RecordMatcherOps>(context_, database_.get(), databaseId_);
  }
  ~WorkerView() { slot_.categories.Close(); }

  MatcherOps* ops() { return ops_.get(); }
  // What a worker holds for one request.
  WorkerRequestView Request() { return WorkerRequestView(database_.IsOpen() ? database_.get() : nullptr); }

 private:
  WorkerSlot slot_;
  WorkerContext context_;
  NoteFileList notes_;
  CEOID databaseId_ = 0;
  DatabaseHandle database_;
  std::unique_ptr<MatcherOps> ops_;
};

struct KeystrokeCase {
  int kind;  // worker index
  const char16_t* before;
  const char16_t* after;
  const char* label;
};
// For each kind: one keystroke where every hit survives, one where every item
// is a hit and is tested again.
constexpr std::array<KeystrokeCase, 8> kKeystrokeCases = {{
    {ContactsWorker, u"mar", u"marg", "contacts mar>marg"},
    {ContactsWorker, u"or", u"ord", "contacts or>ord"},
    {TasksWorker, u"mar", u"marg", "tasks mar>marg"},
    {TasksWorker, u"or", u"ord", "tasks or>ord"},
    {AppointmentsWorker, u"mar", u"marg", "appointments mar>marg"},
    {AppointmentsWorker, u"or", u"ord", "appointments or>ord"},
    {NotesWorker, u"mar", u"marg", "notes mar>marg"},
    {NotesWorker, u"or", u"ord", "notes or>ord"},
}};

void Keystroke(benchmark::State& state) {
  const KeystrokeCase& keystroke = kKeystrokeCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(keystroke.label);
  SetSearchCancelled(false);
  WorkerView worker(keystroke.kind);
  if (!worker.ops()) {
    state.SkipWithError("the store did not open");
    return;
  }
  const WideString before(keystroke.before), after(keystroke.after);
  std::size_t hitsBefore = 0, hitsAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetWhatReadersKept();
    LevelCache cache;
    {
      // Built as typing builds it: a prepare's scan.
      WorkerRequestView request = worker.Request();
      UpdateLevels(cache, *worker.ops(), before, false);
    }
    if (cache.empty()) {
      state.ResumeTiming();
      state.SkipWithError("the level cache stayed empty");
      break;
    }
    hitsBefore = cache.back().hits.size();
    state.ResumeTiming();
    WorkerRequestView request = worker.Request();
    UpdateLevels(cache, *worker.ops(), after, false);
    hitsAfter = cache.back().hits.size();
    // Emptied as a worker empties it after a find (the notes' hits are closed then).
    DropLevels(cache, *worker.ops(), 0);
  }
  state.counters["retested"] = static_cast<double>(hitsBefore);
  state.counters["hits"] = static_cast<double>(hitsAfter);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

// "contacts ord" for the keystroke "contacts or>ord".
std::string KindAndTextAfter(const KeystrokeCase& keystroke) {
  const std::string label = keystroke.label;
  return label.substr(0, label.find(' ')) + " " + WideToUtf8(keystroke.after);
}

// A full find of the keystroke's longer text in that kind alone: what the
// keystroke is measured against.
void KeystrokeFind(benchmark::State& state) {
  const KeystrokeCase& keystroke = kKeystrokeCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(KindAndTextAfter(keystroke));
  TimeFind(state, ScopeBit(keystroke.kind), keystroke.after);
}

// A full scan of one worker's store from an empty cache, without building or
// posting results: what a keystroke would cost without the level cache.
void Scan(benchmark::State& state) {
  const KeystrokeCase& keystroke = kKeystrokeCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(KindAndTextAfter(keystroke));
  SetSearchCancelled(false);
  WorkerView worker(keystroke.kind);
  if (!worker.ops()) {
    state.SkipWithError("the store did not open");
    return;
  }
  const WideString text(keystroke.after);
  std::size_t hits = 0;
  for (auto _ : state) {
    LevelCache cache;
    WorkerRequestView request = worker.Request();
    UpdateLevels(cache, *worker.ops(), text, true);
    hits = cache.empty() ? 0 : cache.back().hits.size();
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

void RegisterBenchmarks() {
  auto* startup = benchmark::RegisterBenchmark("Startup", Startup);
  startup->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  auto* full = benchmark::RegisterBenchmark("FullFind", FullFind);
  for (std::size_t i = 0; i < kFindCases.size(); ++i) full->Arg(static_cast<int64_t>(i));
  full->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  auto* keystroke = benchmark::RegisterBenchmark("Keystroke", Keystroke);
  auto* scan = benchmark::RegisterBenchmark("Scan", Scan);
  auto* keystrokeFind = benchmark::RegisterBenchmark("KeystrokeFind", KeystrokeFind);
  for (std::size_t i = 0; i < kKeystrokeCases.size(); ++i) {
    keystroke->Arg(static_cast<int64_t>(i));
    scan->Arg(static_cast<int64_t>(i));
    keystrokeFind->Arg(static_cast<int64_t>(i));
  }
  keystroke->Unit(benchmark::kMillisecond)->UseRealTime();
  scan->Unit(benchmark::kMillisecond)->UseRealTime();
  keystrokeFind->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

int RecordCountFromEnvironment() {
  const char* text = std::getenv("QUORIX_BENCH_RECORDS");
  const int count = text ? std::atoi(text) : bench::kFullDatabase;
  return count >= 1 && count <= bench::kFullDatabase ? count : bench::kFullDatabase;
}

// Writes the device (and the export) in a child process, so that the memory
// the writing takes is not counted in the benchmark's peak.
bool WriteDeviceInChildProcess(int records, int notes) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const auto started = std::chrono::steady_clock::now();
    if (!bench::WritePimDatabases(records) || !bench::WriteNotes(notes)) ::_exit(1);
    const std::chrono::duration<double> writing = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "%d contacts, tasks and appointments and %d notes written in %.2f s\n", records, notes,
                 writing.count());
    if (const char* folder = std::getenv("QUORIX_BENCH_EXPORT")) {
      if (!bench::ExportItems(records, notes, folder)) ::_exit(1);
      std::fprintf(stderr, "the same items exported into %s\n", folder);
    }
    std::fflush(stderr);
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int NotesCountFromEnvironment() {
  const char* text = std::getenv("QUORIX_BENCH_NOTES");
  const int count = text ? std::atoi(text) : bench::kFullNotes;
  return count >= 0 ? count : bench::kFullNotes;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  BenchDevice device;
  if (!device.ok()) {
    std::fprintf(stderr, "cannot make a temporary device folder\n");
    return 1;
  }
  const int records = RecordCountFromEnvironment();
  const int notes = NotesCountFromEnvironment();
  if (!WriteDeviceInChildProcess(records, notes)) return 1;

  RegisterBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fprintf(stderr, "peak resident memory: %.1f MiB\n", PeakMemoryMiB());
  return 0;
}
