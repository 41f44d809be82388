// The in-memory store and its recording MatcherOps.
#include "memory_store.h"

#include <ostream>

#include "find/engine/search_cancelled.h"
#include "find/records/record_digests.h"
#include "find/records/text_match.h"

namespace engine_test {

std::ostream& operator<<(std::ostream& out, const MatcherCall& call) {
  // Indexed by the value of op, so the order must stay that of MatcherCall::Op.
  static const char* const names[] = {"ScanFresh", "Scan", "Recheck"};
  out << names[static_cast<int>(call.op)] << "('" << WideToUtf8(call.text) << "'";
  if (call.op == MatcherCall::Op::Recheck) out << ", " << call.record;
  return out << ")";
}

MatcherCall ScanFreshCall(const char* text) { return {MatcherCall::Op::ScanFresh, Utf8ToWide(text)}; }
MatcherCall ScanCall(const char* text) { return {MatcherCall::Op::Scan, Utf8ToWide(text)}; }
MatcherCall RecheckCall(const char* text, CEOID record) {
  return {MatcherCall::Op::Recheck, Utf8ToWide(text), record};
}

std::vector<WideString> Texts(std::initializer_list<const char*> texts) {
  std::vector<WideString> wide;
  for (const char* text : texts) wide.push_back(Utf8ToWide(text));
  return wide;
}

// Locked because a test may read Calls while another thread is still scanning.
void MemoryStoreMatcher::Record(MatcherCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<MatcherCall> MemoryStoreMatcher::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void MemoryStoreMatcher::ScanFresh(SearchLevel& level, bool /*forFind*/) {
  Record({MatcherCall::Op::ScanFresh, level.text});
  // Set before the items are walked, so it stays true even when the scan is cancelled part-way.
  // Scan leaves the flag as it finds it.
  level.scanned = true;
  ScanItems(level);
}

void MemoryStoreMatcher::Scan(SearchLevel& level, bool /*forFind*/) {
  Record({MatcherCall::Op::Scan, level.text});
  ScanItems(level);
}

bool MemoryStoreMatcher::Recheck(const WideString& text, RecordHit& hit) {
  // The hook runs before the count goes up and before the call is recorded: the first re-test
  // passes 0, and a re-test held in the hook is not yet in Calls.
  if (beforeRecheck) beforeRecheck(rechecks_);
  ++rechecks_;
  Record({MatcherCall::Op::Recheck, text, hit.recordId});
  // Item uses at(), so an id outside the store throws instead of reading past the items.
  return TextContains(Item(hit.recordId), text);
}

void MemoryStoreMatcher::ScanItems(SearchLevel& level) {
  if (keepsDigests) level.digests = std::make_shared<RecordDigests>(DatabaseStamp{}, DigestOptions{});
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (beforeItem) beforeItem(i);
    // Checked after the hook, so a cancel set in beforeItem(2) takes effect before item 2 is
    // tested; hits among items 0 and 1 stay in the level.
    if (IsSearchCancelled()) return;
    if (!TextContains(items_[i], level.text)) continue;
    RecordHit hit;
    hit.recordId = static_cast<CEOID>(i + 1);
    // Hits are appended in ascending id order, and hits already in the level are not cleared.
    level.hits.push_back(hit);
  }
}

}  // namespace engine_test
