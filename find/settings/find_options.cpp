// The find options record, its search history rules and the process-wide instance.
#include "find/settings/find_options.h"

#include <algorithm>
#include <string>

#include "find/settings/app_registry.h"

// Adding C to A, B, C gives C, A, B. The oldest entry is dropped only for a text that is new,
// since moving an equal one leaves the size as it was.
void SearchHistory::Add(WideStringView text) {
  if (text.empty()) return;
  auto found = std::find(texts_.begin(), texts_.end(), text);
  if (found != texts_.end()) {
    if (found == texts_.begin()) return;
    texts_.erase(found);
  } else if (texts_.size() >= MaxTexts) {
    texts_.pop_back();
  }
  texts_.insert(texts_.begin(), WideString(text));
}

// Storage is read most recent first, so appending at the back keeps that order, whereas Add would
// reverse it.
bool SearchHistory::Append(WideStringView text) {
  if (text.empty() || texts_.size() >= MaxTexts) return false;
  if (std::find(texts_.begin(), texts_.end(), text) != texts_.end()) return false;
  texts_.emplace_back(text);
  return true;
}

void FindOptions::AddText(WideStringView text) {
  // An empty text still becomes the current text, although the history ignores it.
  currentText.assign(text);
  history.Add(text);
}

namespace {

constexpr WideStringView OptionsSection = u"Options";
constexpr WideStringView StringsSection = u"Strings";

// "String%d": the value name of history entry `index`.
WideString HistoryValueName(std::size_t index) {
  WideString name = u"String";
  for (char digit : std::to_string(index)) name.push_back(static_cast<WCHAR>(digit));
  return name;
}

}  // namespace

void FindOptions::Load(const AppRegistry& registry) {
  searchType = registry.ReadDword(OptionsSection, u"SearchType", SearchTypeFieldsOnly);
  searchCase = registry.ReadDword(OptionsSection, u"SearchCase", 0);
  history.Clear();
  for (std::size_t index = 0; index < SearchHistory::MaxTexts; ++index) {
    const WideString text = registry.ReadString(StringsSection, HistoryValueName(index), u"");
    // A gap ends the list: with "String0", "String1" and "String3" stored, two texts are loaded. A
    // duplicate is merely skipped by Append and reading goes on.
    if (text.empty()) break;
    history.Append(text);
  }
  if (!history.Empty()) currentText = history[0];
}

void FindOptions::Save(const AppRegistry& registry) const {
  registry.WriteDword(OptionsSection, u"SearchType", searchType);
  registry.WriteDword(OptionsSection, u"SearchCase", searchCase);
  // Without this, a history that shrank from ten texts to three would leave "String3" to "String9"
  // behind for the next Load to pick up.
  registry.DeleteSection(StringsSection);
  for (std::size_t index = 0; index < history.Size(); ++index)
    registry.WriteString(StringsSection, HistoryValueName(index), history[index]);
}

bool LoadGlobalFindOptions() {
  GlobalFindOptions().Load(TheAppRegistry());
  return true;
}

void SaveGlobalFindOptions() { GlobalFindOptions().Save(TheAppRegistry()); }

FindOptions& GlobalFindOptions() {
  // Being local to the function, the object is built on the first call, so static initialisers in
  // other source files can use it whatever order they run in.
  static FindOptions options;
  return options;
}
