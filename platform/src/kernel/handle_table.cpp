// The process-wide handle table and CloseHandle, shared by every object kind.
#include "kernel/handle_table.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

// Handle values step by four, as on the handheld; starting well above zero keeps
// small integers that a program mistakes for handles from ever matching.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
  // Every object store read looks its handle up, from several worker threads
  // at once: look-ups share the lock, changes take it alone.
  std::shared_mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = kFirstHandle;
};

Table& TheTable() {
  // Never destroyed: threads still running at exit may close handles.
  static Table* table = new Table;
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const std::uintptr_t value = table.next;
  table.next += kHandleStep;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& table = TheTable();
  std::shared_lock lock(table.mutex);
  auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == table.objects.end() ? nullptr : found->second;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == table.objects.end()) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(found->second);
  table.objects.erase(found);
  return object;
}

bool CloseHandleOfKind(HANDLE handle, bool (*isKind)(const KernelObject&)) {
  std::shared_ptr<KernelObject> closed;
  {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end() || !isKind(*found->second)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    closed = std::move(found->second);
    table.objects.erase(found);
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
