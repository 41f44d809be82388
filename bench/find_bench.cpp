// Benchmark of the find tool's record search over full databases: 65,535
// contacts and 65,535 tasks (the most a database holds), written once into a
// temporary device folder.
//
//   FullFind/<n>       the real engine (SearchCoordinator with the standard
//                      workers, contacts and tasks selected) runs one find from
//                      an empty cache: a full scan of both databases and one
//                      result built and posted per hit; the label gives the
//                      text.
//   Keystroke/<n>      one worker's level cache (contacts or tasks, as the
//                      label says) holds the scanned level of text a; the user
//                      types one more character, giving b: every hit of a is
//                      sought by its id and tested again. In the program the
//                      two workers do this at once, but their store calls take
//                      turns on the one store connection, so a keystroke costs
//                      about the sum of the contacts and tasks rows.
//
// Each row prints its wall-clock time (the work runs on the worker threads),
// the CPU time (for FullFind, of the whole process), the hits, and the
// process's peak resident memory so far (getrusage ru_maxrss, "peak_MiB"); the
// peak is printed once more at the end. The workers run at below-normal
// priority, so on a busy machine the wall-clock times grow far beyond the CPU
// times.
//
// How to run (a release build; the benchmark is not part of ctest):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target find_bench
//   build-bench/bin/find_bench
// Google Benchmark's flags apply, e.g. --benchmark_filter=Keystroke. Set
// QUORIX_BENCH_RECORDS to another record count (1 to 65535) to see how the
// times grow with the size of the databases.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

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
#include "find/engine/record_worker.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/engine/worker_loop.h"
#include "find/records/find_result.h"
#include "find/records/record_store.h"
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
class BenchDevice {
 public:
  BenchDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    ::setenv("QUORIX_DEVICE", path_.c_str(), 1);
  }
  ~BenchDevice() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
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
    if (message == WM_FIND_COMPLETE) ++tally_.completions;
    tally_.changed.notify_all();
    return true;
  }

 private:
  Tally& tally_;
};

struct FindCase {
  const char16_t* text;
  const char* label;
};
// A text that hits one record in eight of each kind, and one that hits every record.
constexpr std::array<FindCase, 2> kFindCases = {{{u"margit", "margit"}, {u"or", "or"}}};

void FullFind(benchmark::State& state) {
  const FindCase& find = kFindCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(find.label);
  SetSearchCancelled(false);
  CountingDialog::Tally tally;
  SearchCoordinator engine;
  EngineSetup setup;
  setup.dialog = std::make_unique<CountingDialog>(tally);
  setup.loadString = [](UINT) { return WideString(u"label"); };
  if (!engine.Start(std::move(setup))) {
    state.SkipWithError("the engine did not start");
    return;
  }
  engine.SetScope(SearchScopeContacts | SearchScopeTasks);

  long hits = 0;
  for (auto _ : state) {
    std::unique_lock lock(tally.mutex);
    const long completions = tally.completions;
    const long results = tally.results;
    lock.unlock();
    engine.Find(find.text);
    lock.lock();
    tally.changed.wait(lock, [&] { return tally.completions > completions; });
    hits = tally.results - results;
  }
  engine.Shutdown();
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

struct KeystrokeCase {
  DatabaseKind kind;
  const char16_t* before;
  const char16_t* after;
  const char* label;
};
// One case where every hit survives the keystroke, one where every record of
// the database is a hit and is tested again.
constexpr std::array<KeystrokeCase, 4> kKeystrokeCases = {{
    {DatabaseKind::Contacts, u"mar", u"marg", "contacts mar>marg"},
    {DatabaseKind::Contacts, u"or", u"ord", "contacts or>ord"},
    {DatabaseKind::Tasks, u"mar", u"marg", "tasks mar>marg"},
    {DatabaseKind::Tasks, u"or", u"ord", "tasks or>ord"},
}};

void Keystroke(benchmark::State& state) {
  const KeystrokeCase& keystroke = kKeystrokeCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(keystroke.label);
  SetSearchCancelled(false);
  // The worker's own view of its database: opened as the record worker opens it.
  WorkerSlot slot;
  WorkerContext context;
  context.slot = &slot;
  context.usesCategories = true;
  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabaseByName(DatabaseName(keystroke.kind), 0, true, &databaseId);
  if (!database.IsOpen()) {
    state.SkipWithError("the database did not open");
    return;
  }
  slot.categories.Open();
  RecordMatcherOps ops(context, database.get(), databaseId);

  const WideString before(keystroke.before), after(keystroke.after);
  std::size_t hitsBefore = 0, hitsAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LevelCache cache;
    UpdateLevels(cache, ops, before, true);
    if (cache.empty()) {
      state.ResumeTiming();
      state.SkipWithError("the level cache stayed empty");
      break;
    }
    hitsBefore = cache.back().hits.size();
    state.ResumeTiming();
    WorkerRequestView view(database.get());  // as the worker holds one per request
    UpdateLevels(cache, ops, after, false);
    hitsAfter = cache.back().hits.size();
  }
  slot.categories.Close();
  state.counters["retested"] = static_cast<double>(hitsBefore);
  state.counters["hits"] = static_cast<double>(hitsAfter);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

void RegisterBenchmarks() {
  auto* full = benchmark::RegisterBenchmark("FullFind", FullFind);
  for (std::size_t i = 0; i < kFindCases.size(); ++i) full->Arg(static_cast<int64_t>(i));
  full->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  auto* keystroke = benchmark::RegisterBenchmark("Keystroke", Keystroke);
  for (std::size_t i = 0; i < kKeystrokeCases.size(); ++i) keystroke->Arg(static_cast<int64_t>(i));
  keystroke->Unit(benchmark::kMillisecond)->UseRealTime();
}

int RecordCountFromEnvironment() {
  const char* text = std::getenv("QUORIX_BENCH_RECORDS");
  const int count = text ? std::atoi(text) : bench::kFullDatabase;
  return count >= 1 && count <= bench::kFullDatabase ? count : bench::kFullDatabase;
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
  const auto started = std::chrono::steady_clock::now();
  if (!bench::WritePimDatabases(records)) return 1;
  const std::chrono::duration<double> writing = std::chrono::steady_clock::now() - started;
  std::printf("%d contacts and %d tasks written in %.2f s\n", records, records, writing.count());

  RegisterBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak resident memory: %.1f MiB\n", PeakMemoryMiB());
  return 0;
}
