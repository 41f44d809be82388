// A thread-safe table from handle values to the objects behind them. Handles are
// serial numbers (multiples of four, never reused within a process), so a stale
// or forged handle is recognised instead of being dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorix {

template <typename Object>
class HandleTable {
 public:
  // first: the value of the first handle; each table has a range of its own
  // (a different bit above bit 32), so a handle of one kind passed as another
  // is refused.
  explicit HandleTable(std::uintptr_t first) : next_(first) {}

  std::uintptr_t Add(std::shared_ptr<Object> object) {
    std::lock_guard lock(mutex_);
    std::uintptr_t handle = next_;
    next_ += 4;
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  std::shared_ptr<Object> Find(const void* handle) const {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == objects_.end() ? nullptr : found->second;
  }

  // The object leaves the table; it lives on while someone still holds it.
  std::shared_ptr<Object> Remove(const void* handle) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects_.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(found->second);
    objects_.erase(found);
    return object;
  }

 private:
  mutable std::mutex mutex_;
  std::uintptr_t next_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects_;
};

}  // namespace quorix
