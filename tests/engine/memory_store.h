// A store of texts in memory for the level cache and worker tests, and the
// MatcherOps over it, which record every call they get. Item i of the store has
// record id i + 1; an item matches a text when it contains it (the matchers'
// own TextContains, so the find options' match case applies as in the program).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "find/engine/level_cache.h"
#include "platform/wide_string.h"

namespace engine_test {

struct MatcherCall {
  enum class Op { ScanFresh, Scan, Recheck };
  Op op;
  WideString text;
  CEOID record = 0;  // for Recheck

  bool operator==(const MatcherCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MatcherCall& call);

MatcherCall ScanFreshCall(const char* text);
MatcherCall ScanCall(const char* text);
MatcherCall RecheckCall(const char* text, CEOID record);

class MemoryStoreMatcher final : public MatcherOps {
 public:
  explicit MemoryStoreMatcher(std::vector<WideString> items = {}) : items_(std::move(items)) {}

  void ScanFresh(SearchLevel& level, bool forFind) override;
  void Scan(SearchLevel& level, bool forFind) override;
  bool Recheck(const WideString& text, RecordHit& hit) override;

  std::vector<MatcherCall> Calls() const;
  const WideString& Item(CEOID record) const { return items_.at(record - 1); }

  // Called on the scanning thread before each item a scan tests (its index) and
  // before each re-test (the number of re-tests so far); a test stops a scan or a
  // re-test run there. The scan gives up at an item once SearchCancelled is set.
  std::function<void(std::size_t)> beforeItem;
  std::function<void(std::size_t)> beforeRecheck;
  // Whether a scan's level keeps digests, as a record kind's does while typing.
  bool keepsDigests = false;

 private:
  void Record(MatcherCall call);
  void ScanItems(SearchLevel& level);

  std::vector<WideString> items_;
  mutable std::mutex mutex_;
  std::vector<MatcherCall> calls_;
  std::size_t rechecks_ = 0;
};

std::vector<WideString> Texts(std::initializer_list<const char*> texts);

}  // namespace engine_test
