// KeptAnswer: a thread's last answer about one key (a handle, a window), good
// while a count of the changes that could alter it (closes, removals) stays
// where it was when the answer was looked up. Keys are never reused, so only
// such a change can make an answer wrong. The count is read before the look-up:
// a change landing after it then makes the kept answer stale rather than
// passing for current.
//
//   const std::uint64_t removals = table.Removals();
//   if (const DWORD* thread = kept.Find(handle, removals)) return *thread;
//   const DWORD thread = LookUpInTheTable(handle);
//   kept.Keep(handle, removals, thread);
#pragma once

#include <cstdint>
#include <utility>

namespace quorix {

template <class Key, class Answer>
class KeptAnswer {
 public:
  // The answer kept for key while the count is still `count`, or null.
  const Answer* Find(const Key& key, std::uint64_t count) const {
    return kept_ && key_ == key && count_ == count ? &answer_ : nullptr;
  }
  void Keep(const Key& key, std::uint64_t count, Answer answer) {
    key_ = key;
    count_ = count;
    answer_ = std::move(answer);
    kept_ = true;
  }
  // Drops the answer when it is about key (a change the count does not see).
  void ForgetAbout(const Key& key) {
    if (kept_ && key_ == key) *this = KeptAnswer();
  }

 private:
  Key key_{};
  std::uint64_t count_ = 0;
  Answer answer_{};
  bool kept_ = false;
};

}  // namespace quorix
