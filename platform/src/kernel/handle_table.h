// The one handle table of the process. Every object a program reaches through a
// HANDLE (threads, events, mutexes, processes, and the objects of other areas
// such as open files, find searches and databases) lives here, so CloseHandle
// works for every kind and a handle of one kind is never taken for another.
//
// An area adds a kind by deriving from KernelObject; its destructor is the close
// hook: it runs once the last handle to the object is closed and no operation in
// progress still holds it (lookups hand out shared ownership). Objects that can
// be waited for derive from WaitableObject (kernel/waitable.h) instead.
//
// Example (files area):
//   class FileObject : public quorix::kernel::KernelObject {
//     ~FileObject() override { ::close(fd_); }   // closing the handle closes the file
//     ...
//   };
//   HANDLE h = quorix::kernel::RegisterHandle(std::make_shared<FileObject>(fd));
//   auto file = quorix::kernel::LookupHandleOf<FileObject>(h);   // null: wrong kind or closed
//   if (!file) { SetLastError(ERROR_INVALID_HANDLE); return FALSE; }
// and an operation that closes only its own kind (e.g. FindClose):
//   return quorix::kernel::CloseHandleOf<FindObject>(h) ? TRUE : FALSE;
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/kept_answer.h"
#include "platform/types.h"

namespace quorix::kernel {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;
};

// A new handle for object. The same object may be registered several times
// (e.g. a named object opened twice); each handle is closed on its own. Handle
// values are never reused within a process and are never 0, -1
// (INVALID_HANDLE_VALUE) or -2 (the current-thread pseudo handle).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (closed, never issued).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The table is split into parts by handle value. Closes are counted per part,
// each count on a cache line of its own: the notes worker closes a note for
// every note it tests, and one count for the whole table would send every
// other worker's look-ups back to the table.
namespace handle_parts {
constexpr std::uintptr_t kHandleStep = 4;  // handle values step by four, as on the handheld
constexpr std::size_t kTableParts = 16;
constexpr std::size_t PartIndex(std::uintptr_t value) { return (value / kHandleStep) % kTableParts; }
struct alignas(64) CloseCount {
  std::atomic<std::uint64_t> closes{0};
};
extern std::array<CloseCount, kTableParts> g_closeCounts;
}  // namespace handle_parts

// How many handles of the handle's part of the table have been closed so far:
// an answer for it looked up before the latest such close may be stale, one
// looked up since is current (values are never reused, so only a close can
// change an answer). Asked before every object store read, so it is read here
// rather than through a call.
inline std::uint64_t HandleCloses(HANDLE handle) {
  return handle_parts::g_closeCounts[handle_parts::PartIndex(reinterpret_cast<std::uintptr_t>(handle))].closes.load(
      std::memory_order_acquire);
}

// The object behind a handle when it is of kind T, else null.
//
// A thread looks the same handle of a kind up for call after call (every read
// and seek of an open database), so it keeps its last answer for each kind,
// already of that kind: the usual look-up then costs neither the table nor a
// cast. The object is held weakly, so that a kept answer never keeps a closed
// object, and its close hook, alive.
template <class T>
std::shared_ptr<T> LookupHandleOf(HANDLE handle) {
  // The library is loaded with the program, never later: its thread-local
  // storage is reached without a call.
  [[gnu::tls_model("initial-exec")]] static thread_local KeptAnswer<HANDLE, std::weak_ptr<T>> kept;
  const std::uint64_t closes = HandleCloses(handle);
  if (const std::weak_ptr<T>* object = kept.Find(handle, closes)) {
    if (std::shared_ptr<T> locked = object->lock()) return locked;
  }
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (object) kept.Keep(handle, closes, object);
  return object;
}

// Removes a handle from the table and returns its object (null when the handle
// is not open), so that the caller decides where the close hook runs; it runs
// when the returned pointer is the last reference and goes out of scope.
std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle);

// Closes handle only when it refers to an object of kind T; otherwise leaves it
// open, sets ERROR_INVALID_HANDLE and returns false.
bool CloseHandleOfKind(HANDLE handle, bool (*isKind)(const KernelObject&));
template <class T>
bool CloseHandleOf(HANDLE handle) {
  return CloseHandleOfKind(handle, [](const KernelObject& object) { return dynamic_cast<const T*>(&object) != nullptr; });
}

}  // namespace quorix::kernel
