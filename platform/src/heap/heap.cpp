// The local heap and the task allocator over the C heap. Each block carries a
// small header in front of the caller's bytes with its size and a tag saying
// which allocator made it.
#include "platform/heap.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum class Owner : std::uint64_t { Local = 0x4C4F43414C484541ull, Task = 0x5441534B4D454D21ull };

// Two 8-byte words keep the caller's bytes aligned as malloc aligns them.
struct alignas(std::max_align_t) Header {
  std::size_t size;
  Owner owner;
};

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(block) - 1; }

// The last small block each thread freed, kept for its next allocation: a
// record read takes a zeroed local buffer and frees it again for every
// record, and the C heap serves a zeroed block under its arena lock, without
// its per-thread cache. Trivially destructible, so that it stays usable while
// the thread's other objects are destroyed; SpareCloser frees the block then.
struct SpareSlot {
  void* raw;
  std::size_t capacity;
  bool closed;
};
thread_local SpareSlot spare{};

struct SpareCloser {
  SpareCloser() = default;
  SpareCloser(const SpareCloser&) = delete;
  SpareCloser& operator=(const SpareCloser&) = delete;
  ~SpareCloser() {
    std::free(spare.raw);
    spare = SpareSlot{nullptr, 0, true};
  }
  bool armed = false;
};
thread_local SpareCloser spareCloser;

// Larger blocks go back to the C heap at once: they are rare, and keeping one
// would hold its memory for the life of the thread.
constexpr std::size_t LargestSpare = 16 * 1024;

void* TakeSpare(std::size_t total) {
  if (!spare.raw || spare.capacity < total) return nullptr;
  void* raw = spare.raw;
  spare.raw = nullptr;
  return raw;
}

// Under the address checker every block goes back at once, so that a read
// through a pointer to a freed block is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepSpares = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool KeepSpares = false;
#else
constexpr bool KeepSpares = true;
#endif
#else
constexpr bool KeepSpares = true;
#endif

void KeepOrFree(void* raw) {
  const std::size_t capacity = malloc_usable_size(raw);
  if (!KeepSpares || spare.closed || capacity > LargestSpare) {
    std::free(raw);
    return;
  }
  spareCloser.armed = true;  // made on the thread's first kept block, to free the last one at its end
  std::free(spare.raw);
  spare.raw = raw;
  spare.capacity = capacity;
}

void* Allocate(Owner owner, std::size_t bytes, bool zero) {
  if (bytes > SIZE_MAX - sizeof(Header)) return nullptr;
  const std::size_t total = sizeof(Header) + bytes;
  void* raw = TakeSpare(total);
  if (raw) {
    if (zero) std::memset(raw, 0, total);
  } else {
    raw = zero ? std::calloc(1, total) : std::malloc(total);
  }
  if (!raw) return nullptr;
  auto* header = ::new (raw) Header{bytes, owner};
  return header + 1;
}

bool OwnedBy(void* block, Owner owner) { return HeaderOf(block)->owner == owner; }

void Release(void* block) {
  Header* header = HeaderOf(block);
  header->owner = Owner{0};
  KeepOrFree(header);
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
  void* block = Allocate(Owner::Local, bytes, (flags & LMEM_ZEROINIT) != 0);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  if (!OwnedBy(block, Owner::Local)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  Release(block);
  return nullptr;
}

HLOCAL LocalReAlloc(HLOCAL block, std::size_t bytes, UINT flags) {
  if (!block || !OwnedBy(block, Owner::Local)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Header* header = HeaderOf(block);
  const std::size_t old = header->size;
  if (bytes <= old) {
    header->size = bytes;
    return block;
  }
  if (!(flags & LMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* grown = Allocate(Owner::Local, bytes, false);
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(grown, block, old);
  if (flags & LMEM_ZEROINIT) std::memset(static_cast<BYTE*>(grown) + old, 0, bytes - old);
  Release(block);
  return grown;
}

std::size_t LocalSize(HLOCAL block) { return block && OwnedBy(block, Owner::Local) ? HeaderOf(block)->size : 0; }

LPVOID CoTaskMemAlloc(std::size_t bytes) { return Allocate(Owner::Task, bytes, false); }

void CoTaskMemFree(LPVOID block) {
  if (block && OwnedBy(block, Owner::Task)) Release(block);
}
