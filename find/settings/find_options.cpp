// The find options record, its search history rules and the process-wide instance.
#include "find/settings/find_options.h"

#include <algorithm>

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

bool SearchHistory::Append(WideStringView text) {
  if (text.empty() || texts_.size() >= MaxTexts) return false;
  if (std::find(texts_.begin(), texts_.end(), text) != texts_.end()) return false;
  texts_.emplace_back(text);
  return true;
}

void FindOptions::AddText(WideStringView text) {
  currentText.assign(text);
  history.Add(text);
}

FindOptions& GlobalFindOptions() {
  static FindOptions options;
  return options;
}
