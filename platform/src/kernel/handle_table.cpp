// The process-wide handle table and CloseHandle, shared by every object kind.
#include "kernel/handle_table.h"

#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

// Handle values step by four, as on the handheld; starting well above zero keeps
// small integers that a program mistakes for handles from ever matching.
constexpr std::uintptr_t kFirstHandle = 0x1000;
using handle_parts::kHandleStep;
using handle_parts::kTableParts;

// The table is split into parts by handle value, each with its own lock. Every
// object store read looks its handle up, from several worker threads at once:
// look-ups share a part's lock, changes take it alone. A search opens and closes
// a file per note, from several threads at once, and those changes would queue
// behind one lock; spread over the parts they seldom meet.
struct TablePart {
  std::shared_mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// The next handle value; values are never reused. Every open moves it, from
// several threads at once while the notes are searched, so it has a cache line
// to itself: whatever the linker put beside it would be fetched again by every
// thread that reads it after each open.
struct alignas(64) NextHandle {
  std::atomic<std::uintptr_t> value{kFirstHandle};
};
NextHandle g_nextHandle;

TablePart& PartOf(std::uintptr_t value) {
  // Never destroyed: threads still running at exit may close handles.
  static auto* parts = new std::array<TablePart, kTableParts>;
  return (*parts)[handle_parts::PartIndex(value)];
}

// Handles are looked up for every object store read, by several workers at
// once; each thread keeps its last few answers, good until a handle of the
// same part is closed (see HandleCloses). The objects are held weakly, so that
// a cached answer never keeps a closed object, and its close hook, alive.
handle_parts::CloseCount& CloseCountOf(std::uintptr_t value) { return handle_parts::g_closeCounts[handle_parts::PartIndex(value)]; }

constexpr std::size_t kCachedLookups = 4;
[[gnu::tls_model("initial-exec")]] thread_local std::array<KeptAnswer<std::uintptr_t, std::weak_ptr<KernelObject>>,
                                                           kCachedLookups>
    t_lookups;
[[gnu::tls_model("initial-exec")]] thread_local std::size_t t_nextLookup = 0;

void CountClose(std::uintptr_t value) { CloseCountOf(value).closes.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

// Constant-initialised and trivially destroyed: threads still running at exit
// may close handles.
constinit std::array<handle_parts::CloseCount, kTableParts> handle_parts::g_closeCounts{};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  const std::uintptr_t value = g_nextHandle.value.fetch_add(kHandleStep, std::memory_order_relaxed);
  TablePart& table = PartOf(value);
  std::lock_guard lock(table.mutex);
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  const auto key = reinterpret_cast<std::uintptr_t>(handle);
  // Taken before the table is read: a close landing after it makes the answer
  // kept below stale rather than passing for current.
  const std::uint64_t closes = HandleCloses(handle);
  for (const auto& cached : t_lookups) {
    if (const std::weak_ptr<KernelObject>* kept = cached.Find(key, closes)) {
      if (auto object = kept->lock()) return object;
    }
  }
  std::shared_ptr<KernelObject> object;
  {
    TablePart& table = PartOf(key);
    std::shared_lock lock(table.mutex);
    auto found = table.objects.find(key);
    if (found == table.objects.end()) return nullptr;
    object = found->second;
  }
  t_lookups[t_nextLookup].Keep(key, closes, object);
  t_nextLookup = (t_nextLookup + 1) % kCachedLookups;
  return object;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle) {
  TablePart& table = PartOf(reinterpret_cast<std::uintptr_t>(handle));
  std::lock_guard lock(table.mutex);
  auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == table.objects.end()) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(found->second);
  table.objects.erase(found);
  CountClose(reinterpret_cast<std::uintptr_t>(handle));
  return object;
}

bool CloseHandleOfKind(HANDLE handle, bool (*isKind)(const KernelObject&)) {
  std::shared_ptr<KernelObject> closed;
  {
    TablePart& table = PartOf(reinterpret_cast<std::uintptr_t>(handle));
    std::lock_guard lock(table.mutex);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end() || !isKind(*found->second)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    closed = std::move(found->second);
    table.objects.erase(found);
    CountClose(reinterpret_cast<std::uintptr_t>(handle));
  }
  // The close hook runs here, outside the table's lock, so it may use handles itself.
  return true;
}

}  // namespace quorix::kernel

BOOL CloseHandle(HANDLE handle) {
  if (!quorix::kernel::UnregisterHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
