// Micro benchmark of the substring test every matcher makes (TextContains and
// AsciiTextContains, match case off), apart from any store or thread:
//
//   Fields/<search>    20,000 short texts as a contact's or task's fields hold
//                      them (names, streets, numbers, mail addresses; 3 to 40
//                      units), UTF-16, one in a hundred with a unit beyond ASCII.
//   WideText/<search>  1,000 texts of about 2 KiB of words, UTF-16.
//   Notes/<search>     the same texts one byte per unit, as a note's plain text
//                      is tested.
//   MeasuredFields/<search>  the Fields texts zero-terminated, each measured and
//                      then tested (TextContains on WideView).
//   ReadyFields/<search>  the Fields texts as a scan tests a record's values:
//                      zero-terminated, with the search made ready once per
//                      pass (TextSearch::FoundInTerminated), no length known.
//
// The search texts: "margit" (in one text in twenty), "or" (common), "zqxjvw"
// (in none). Each row gives the time per pass over all its texts and the units
// tested per second. Run it as build/bin/text_match_bench (a release build; not
// part of ctest).
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "find/records/text_match.h"
#include "find/settings/find_options.h"

namespace {

constexpr std::array<const char16_t*, 3> kSearches = {u"margit", u"or", u"zqxjvw"};

const std::array<const char16_t*, 24> kWords = {
    u"Anna",   u"Oliver", u"Street", u"Road",  u"Apt",     u"Berlin",  u"Hamburg", u"555-0134",
    u"office", u"call",   u"about",  u"order", u"meeting", u"Tuesday", u"report",  u"the",
    u"and",    u"for",    u"with",   u"notes", u"project", u"\u00c4rzte", u"M\u00fcller", u"review"};

WideString Words(std::mt19937& random, std::size_t units, bool withMatch) {
  WideString text;
  while (text.size() < units) {
    if (!text.empty()) text += u' ';
    text += kWords[random() % kWords.size()];
  }
  if (withMatch) text.insert(random() % (text.size() + 1), u"Margit");
  return text;
}

const std::vector<WideString>& Fields() {
  static const std::vector<WideString> fields = [] {
    std::mt19937 random(7);
    std::vector<WideString> out;
    for (int i = 0; i < 20000; ++i) {
      WideString text = Words(random, 3 + random() % 30, i % 20 == 0);
      if (i % 100 != 1) std::erase_if(text, [](WCHAR unit) { return unit > 0x7F; });
      out.push_back(text);
    }
    return out;
  }();
  return fields;
}

const std::vector<WideString>& LongTexts() {
  static const std::vector<WideString> texts = [] {
    std::mt19937 random(11);
    std::vector<WideString> out;
    for (int i = 0; i < 1000; ++i) {
      WideString text = Words(random, 2048, i % 20 == 0);
      std::erase_if(text, [](WCHAR unit) { return unit > 0x7F; });
      out.push_back(text);
    }
    return out;
  }();
  return texts;
}

const std::vector<std::vector<BYTE>>& NoteBytes() {
  static const std::vector<std::vector<BYTE>> notes = [] {
    std::vector<std::vector<BYTE>> out;
    for (const WideString& text : LongTexts()) out.emplace_back(text.begin(), text.end());
    return out;
  }();
  return notes;
}

template <class Texts, class Test>
void Run(benchmark::State& state, const Texts& texts, Test test) {
  GlobalFindOptions().searchCase = 0;
  const WideString search = CaseFolded(kSearches[static_cast<std::size_t>(state.range(0))]);
  std::size_t units = 0;
  for (const auto& text : texts) units += text.size();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& text : texts) hits += test(text, search) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * units));
  state.counters["hits"] = static_cast<double>(hits);
  state.SetLabel(std::string(search.begin(), search.end()));
}

void FieldsCase(benchmark::State& state) {
  Run(state, Fields(), [](const WideString& text, const WideString& search) { return TextContains(text, search); });
}
void WideTextCase(benchmark::State& state) {
  Run(state, LongTexts(), [](const WideString& text, const WideString& search) { return TextContains(text, search); });
}
void NotesCase(benchmark::State& state) {
  Run(state, NoteBytes(),
      [](const std::vector<BYTE>& text, const WideString& search) { return AsciiTextContains(text, search); });
}

void MeasuredFieldsCase(benchmark::State& state) {
  Run(state, Fields(),
      [](const WideString& text, const WideString& search) { return TextContains(WideView(text.c_str()), search); });
}
void ReadyFieldsCase(benchmark::State& state) {
  // The pass makes the search once, as a scan does for all its records.
  const WideString* searchOfPass = nullptr;
  std::optional<TextSearch> ready;
  Run(state, Fields(), [&](const WideString& text, const WideString& search) {
    if (searchOfPass != &search) {
      ready.emplace(search);
      searchOfPass = &search;
    }
    return ready->FoundInTerminated(text.c_str());
  });
}

BENCHMARK(FieldsCase)->Name("Fields")->DenseRange(0, kSearches.size() - 1);
BENCHMARK(MeasuredFieldsCase)->Name("MeasuredFields")->DenseRange(0, kSearches.size() - 1);
BENCHMARK(ReadyFieldsCase)->Name("ReadyFields")->DenseRange(0, kSearches.size() - 1);
BENCHMARK(WideTextCase)->Name("WideText")->DenseRange(0, kSearches.size() - 1);
BENCHMARK(NotesCase)->Name("Notes")->DenseRange(0, kSearches.size() - 1);

}  // namespace

BENCHMARK_MAIN();
