// A mark of the registry's state that changes whenever the registry of the
// device in use may have changed: a change made through this process, a commit
// by another process (the device tool), the end of a write batch, or a switch
// to another device. Readers of settings keep what they read until the mark
// moves.
#pragma once

#include <cstdint>
#include <optional>

namespace quorix::registry {

struct ChangeStamp {
  std::uint64_t storesOpened = 0;
  std::int64_t ownChanges = 0;
  std::int64_t otherCommits = 0;
  std::uint64_t batchesEnded = 0;
  bool operator==(const ChangeStamp&) const = default;
};

// The mark now; nothing when the registry cannot be read, and then nothing may
// be kept.
std::optional<ChangeStamp> CurrentChangeStamp();

}  // namespace quorix::registry
